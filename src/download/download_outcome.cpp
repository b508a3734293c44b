#include "download/download_outcome.h"

#include "download/process_runner.h"

DownloadOutcome downloadOutcome(DownloadTool tool, int exitCode, bool rtmpdumpAtTheEnd)
{
    if (exitCode == 0 || (exitCode == 2 && tool == DownloadTool::Rtmpdump && rtmpdumpAtTheEnd))
        return DownloadOutcome::Complete;
    if (exitCode == ProcessRunner::StoppedExitCode)
        return DownloadOutcome::Cancelled;
    return DownloadOutcome::Failed;
}

bool rtmpdumpReachedTheEnd(const RtmpdumpPosition& position)
{
    // A stream cut off early is no stream a frame short, however short it is.
    if (position.percent < 90.0 || position.seconds < 0)
        return false;
    const double missing = position.seconds * (100.0 / position.percent - 1.0);
    return missing <= 1.0;
}
