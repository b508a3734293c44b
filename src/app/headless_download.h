#pragma once

struct CommandLine;

// Exit statuses of `kovinta --download`.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitFailed = 1;      // the download failed, or the file was not found
inline constexpr int kExitBadRequest = 2;  // a link of no known kind, or wrong arguments
inline constexpr int kExitInterrupted = 130;

// `kovinta --download LINK [--save NAME]`: the window's own request on Qt's
// offscreen platform, the window never shown. The link and the save name go
// into the link field and the save field as if typed, and the download is
// requested as the Download button does. Every log line goes to standard output
// as it is logged, a tool that cannot start is reported on standard error. Ends
// with the download; SIGINT, SIGTERM and SIGHUP stop the tool first.
int runHeadlessDownload(int argc, char** argv, const CommandLine& command);
