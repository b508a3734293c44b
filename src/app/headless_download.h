#pragma once

struct CommandLine;

// Exit statuses of `kovinta --download`.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitFailed = 1;      // the download failed, or the file was not found
inline constexpr int kExitBadRequest = 2;  // a link of no known kind, wrong arguments, an unreadable file of links
inline constexpr int kExitInterrupted = 130;

// `kovinta --download [LINK...] [-i FILE] [--save NAME] [--no-metadata]`: the download engine without a
// window or a display platform, with the settings and the link patterns as the
// window reads them. The download is requested as the Download button does, the
// save field holding NAME (relative to the working folder), else the most
// recent folder; several links are downloaded in turn (the arguments' first,
// then each file's, "-" the standard input), each tried, a list
// link's videos in its place. Every log line goes to standard output as it is logged, a tool
// that cannot start is reported on standard error. Ends with the download;
// SIGINT, SIGTERM and SIGHUP stop the tool first. Of the settings, only the
// recent folders are written back; --no-metadata turns `write metadata` off
// for this start only.
int runHeadlessDownload(int argc, char** argv, const CommandLine& command);
