#include "download/download_outcome.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadOutcome, ExitCodesSortIntoCompleteCancelledAndFailed)
{
    struct Case {
        DownloadTool tool;
        int exitCode;
        DownloadOutcome outcome;
        bool rtmpdumpAtTheEnd = true;
    };
    const Case cases[] = {
        {DownloadTool::Wget, 0, DownloadOutcome::Complete},
        {DownloadTool::Rtmpdump, 0, DownloadOutcome::Complete},
        // rtmpdump: "Download may be incomplete" (a VOD stream ending at 99.6%).
        {DownloadTool::Rtmpdump, 2, DownloadOutcome::Complete, true},
        // ... but a connection dropped half-way ends with the same code.
        {DownloadTool::Rtmpdump, 2, DownloadOutcome::Failed, false},
        {DownloadTool::Ffmpeg, 2, DownloadOutcome::Failed},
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
        EXPECT_EQ(downloadOutcome(c.tool, c.exitCode, c.rtmpdumpAtTheEnd), c.outcome)
            << static_cast<int>(c.tool) << " exit " << c.exitCode << " at the end: " << c.rtmpdumpAtTheEnd;
}

TEST(DownloadOutcome, RtmpdumpReachedTheEndOfTheStream)
{
    struct Case {
        RtmpdumpPosition position;
        bool atTheEnd;
    };
    const Case cases[] = {
        {{99.9, 598.0}, true},   // a long video, a frame short
        {{99.6, 598.0}, false},  // 2.4 s short of ten minutes
        {{99.0, 10.0}, true},
        {{98.9, 5.96}, true},    // a six-second clip, 0.07 s short
        {{95.0, 19.0}, true},    // 1.0 s short
        {{90.0, 18.0}, false},   // 2 s short
        {{18.8, 1.88}, false},   // the connection broke off
        {{98.0, 598.0}, false},  // twelve seconds short of ten minutes
        {{-1, -1}, false},       // rtmpdump said nothing
        {{0.0, 0.0}, false},
        {{98.9, -1}, false},     // a closing line without a progress line
        {{40.0, 0.4}, false},    // a one-second clip cut off: 0.6 s short, but 60 % of it
        {{89.0, 8.9}, false},
        {{92.0, 11.5}, true},    // 1.0 s short
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtmpdumpReachedTheEnd(c.position), c.atTheEnd) << c.position.percent << "% " << c.position.seconds << " s";
}

}  // namespace
