#pragma once

// How a download ended, read from the tool's exit code.
enum class DownloadOutcome { Complete, Cancelled, Failed };

enum class DownloadTool { Wget, Rtmpdump, Ffmpeg };

// 0 is complete for every tool. 2 is complete only for rtmpdump, which ends a
// VOD stream that stopped short of 100% (99.6% is common) with "Download may be
// incomplete" and code 2; for wget 2 is a command-line parse error, and ffmpeg
// has no partial success. The runner's stop code (259) is a cancellation;
// everything else is a failure.
DownloadOutcome downloadOutcome(DownloadTool tool, int exitCode);
