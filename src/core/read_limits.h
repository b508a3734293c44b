#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// How much the program reads from the network, in one place. Every answer a
// server gives is bounded here: an answer past its bound is refused as soon as
// its Content-Length says so, or cut off and failed where the body runs past
// it. A server that sends without end cannot fill the memory or the disk.

// A track descriptor or a track-info page is a few kilobytes, a JSON answer of
// the service rarely a megabyte.
inline constexpr qsizetype kPageCapBytes = 1024 * 1024;
inline constexpr qsizetype kJsonCapBytes = 16 * 1024 * 1024;

// The page is read until its title element has arrived, at most this much: what
// a single read returns depends on how the network splits the page, so the
// title was missed whenever it lay beyond the first packet.
inline constexpr qsizetype kTitlePageLimit = 256 * 1024;

// A page of a list of videos is a few kilobytes a video; anything near this is
// not a page.
inline constexpr qsizetype kListPageCapBytes = 2 * 1024 * 1024;
// A channel may hold tens of thousands of videos; no one means to queue them all.
inline constexpr qsizetype kMaxListVideos = 2000;
// A list that keeps naming a next page without end (a service fault, or an
// answer made to keep a client busy) is left after this many pages.
inline constexpr qsizetype kMaxListPages = 200;

// A file of links for a command-line download (-i FILE, or the standard
// input): forty thousand links of the link field's 200 characters. A larger
// one (a device, a stream without end) is refused rather than read on.
inline constexpr qint64 kMaxLinkFileBytes = 8 * 1024 * 1024;

// An HLS playlist is text of a few kilobytes; a key is exactly 16 bytes
// (AES-128), anything else is refused.
inline constexpr qint64 kMaxPlaylistBytes = 4 * 1024 * 1024;
inline constexpr qint64 kKeyBytes = 16;
// A segment is a few seconds of video: tens of megabytes even at the highest
// rates video services serve.
inline constexpr qint64 kMaxSegmentBytes = 64 * 1024 * 1024;
// Whatever the stream says, a segment may have this much.
inline constexpr qint64 kMinSegmentCapBytes = 4 * 1024 * 1024;

// The most bytes one segment of `seconds` may have in a stream that announces
// `bitsPerSecond` (a variant's BANDWIDTH, its peak rate; 0 when not known):
// four times what the rate allows, at least kMinSegmentCapBytes, at most
// kMaxSegmentBytes. The headroom keeps a stream whose rate is announced too low
// working; an answer far past it is not video of that stream.
inline qint64 segmentByteLimit(qint64 bitsPerSecond, double seconds)
{
    if (bitsPerSecond <= 0 || !(seconds > 0))
        return kMaxSegmentBytes;
    const double expected = double(bitsPerSecond) / 8.0 * seconds;
    if (!std::isfinite(expected) || expected * 4 >= double(kMaxSegmentBytes))
        return kMaxSegmentBytes;
    return std::clamp(static_cast<qint64>(std::ceil(expected * 4)), kMinSegmentCapBytes, kMaxSegmentBytes);
}
