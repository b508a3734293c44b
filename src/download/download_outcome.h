#pragma once

// How a download ended, read from the tool's exit code.
enum class DownloadOutcome { Complete, Cancelled, Failed };

enum class DownloadTool { Wget, Rtmpdump, Ffmpeg };

// 0 is complete for every tool. 2 is complete only for rtmpdump that reached
// the end of the stream (`rtmpdumpReachedTheEnd`): it ends a VOD stream that
// stopped just short of 100% (99.6% is common, 98.9% for a short clip) with
// "Download may be incomplete" and code 2, but a connection dropped half-way
// ends the same way (18.8%), and that is a failure. For wget 2 is a
// command-line parse error, and ffmpeg has no partial success. The runner's
// stop code (259) is a cancellation; everything else is a failure.
DownloadOutcome downloadOutcome(DownloadTool tool, int exitCode, bool rtmpdumpAtTheEnd = false);

// Where rtmpdump's output last said it was: the percentage of the stream's
// length and the seconds of it written; negative when it said nothing.
struct RtmpdumpPosition {
    double percent = -1;
    double seconds = -1;
};

// At least 90% of the stream and short of its end by no more than a second
// (the length rtmpdump goes by is the metadata's, a frame or two longer than
// the last timestamp: a six-second clip ends at 98.9%). A one-second clip
// cut off at 40% misses less than a second too, and is no whole file.
bool rtmpdumpReachedTheEnd(const RtmpdumpPosition& position);
