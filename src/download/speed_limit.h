#pragma once

#include <QtGlobal>

struct TAppSettings;

// "Limit download speed" (the Http page) in bytes a second: wget's KB/s
// (1024 bytes) when the box is ticked and the speed above 0; 0: no limit.
// wget, the segment downloader (one total over its connections) and ffmpeg
// all take it from here.
qint64 speedLimitBytesPerSecond(const TAppSettings& settings);

// ffmpeg has no byte rate for its HLS input, only -readrate: how many seconds
// of the stream it reads in a second. For a stream of `bitsPerSecond` (its
// playlist's average or peak bandwidth) that keeps near `limit` bytes a
// second; not below 0.001. 0 when either is unknown or nothing is limited.
double ffmpegReadRate(qint64 limitBytesPerSecond, qint64 bitsPerSecond);
