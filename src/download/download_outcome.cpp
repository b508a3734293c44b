#include "download/download_outcome.h"

#include "download/process_runner.h"

DownloadOutcome downloadOutcome(DownloadTool tool, int exitCode)
{
    if (exitCode == 0 || (exitCode == 2 && tool == DownloadTool::Rtmpdump))
        return DownloadOutcome::Complete;
    if (exitCode == ProcessRunner::StoppedExitCode)
        return DownloadOutcome::Cancelled;
    return DownloadOutcome::Failed;
}
