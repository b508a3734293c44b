#include "download/download_outcome.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadOutcome, ExitCodesSortIntoCompleteCancelledAndFailed)
{
    struct Case {
        DownloadTool tool;
        int exitCode;
        DownloadOutcome outcome;
    };
    const Case cases[] = {
        {DownloadTool::Wget, 0, DownloadOutcome::Complete},
        {DownloadTool::Rtmpdump, 0, DownloadOutcome::Complete},
        // rtmpdump: "Download may be incomplete" (a VOD stream ending at 99.6%).
        {DownloadTool::Rtmpdump, 2, DownloadOutcome::Complete},
        // wget: 2 is a command-line parse error.
        {DownloadTool::Wget, 2, DownloadOutcome::Failed},
        {DownloadTool::Wget, 259, DownloadOutcome::Cancelled},
        {DownloadTool::Rtmpdump, 259, DownloadOutcome::Cancelled},
        {DownloadTool::Wget, 1, DownloadOutcome::Failed},
        {DownloadTool::Wget, 8, DownloadOutcome::Failed},
        {DownloadTool::Rtmpdump, 1, DownloadOutcome::Failed},
        {DownloadTool::Rtmpdump, 127, DownloadOutcome::Failed},
        {DownloadTool::Rtmpdump, 137, DownloadOutcome::Failed},
        {DownloadTool::Wget, -1073741819, DownloadOutcome::Failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(downloadOutcome(c.tool, c.exitCode), c.outcome)
            << (c.tool == DownloadTool::Wget ? "wget " : "rtmpdump ") << c.exitCode;
}

}  // namespace
