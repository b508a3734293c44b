#pragma once

#include "download/tool_command.h"
#include "download/tool_output.h"

#include <QLocale>
#include <QString>

#include <optional>

struct TAppSettings;

struct FfmpegRequest {
    QString toolPath;    // already resolved (tool_path.h)
    QString playlist;    // the HLS media playlist (a master's chosen variant), http:// or https://
    QString outputFile;  // the .mp4 to write
    QString proxy;       // "http://A:P" or empty; a SOCKS proxy never gets this far
    // The stream's bits a second (its variant's average bandwidth, else its
    // peak): what the speed limit becomes a -readrate by; 0 when unknown.
    qint64 bitsPerSecond = 0;
};

// The ffmpeg command: the tool path, then -hide_banner -nostdin -nostats
// -progress pipe:1 (machine-readable progress on standard output), the user
// agent, the proxy (-http_proxy, "" for none: the environment's proxy is
// not taken, as wget's --no-proxy), -rw_timeout from the time-out setting, the
// protocols the input may use, -readrate when the speed is limited and the
// stream's rate is known (speed_limit.h), -i and the playlist, -c copy (the stream as it
// is, not re-encoded), -f mp4 -y and the output as a "file:" URL, so that no
// character of the path is read as a protocol or an option.
ToolCommand ffmpegCommand(const TAppSettings& settings, const FfmpegRequest& request);

// What one line of ffmpeg's output changes on the display; an empty field
// changes nothing.
// The same three panel values as wget's and rtmpdump's progress (the right panel
// holds the video's length, h:mm:ss, since an HLS stream's size is not known).
using FfmpegProgressUpdate = ProgressUpdate;

// Reads ffmpeg's "-progress" blocks (key=value lines: out_time_us, total_size,
// progress=...) against the length of the video: the one the service gave, else
// the "Duration: HH:MM:SS.ss" line of ffmpeg's own log (the output is merged).
class FfmpegProgressParser final {
public:
    // `allowedShortfall`: how many seconds the written length may miss of the
    // video's and still be whole (the playlist's target duration); 0 or less:
    // 2 seconds, the service's rounding.
    FfmpegProgressParser(const QLocale& locale, double durationSeconds, double allowedShortfall = 0);

    FfmpegProgressUpdate line(const QString& line);
    double durationSeconds() const { return m_duration; }
    // The position of the last "out_time_us" line: how much of the video was written.
    double writtenSeconds() const { return m_written; }
    // True when the length is known and what was written falls short of it by
    // more than the allowed shortfall: a segment that broke off ends ffmpeg
    // with code 0 all the same.
    bool fellShort() const;

private:
    QLocale m_locale;
    double m_duration = 0;
    double m_written = 0;
    double m_allowedShortfall = 2.0;
};

// "1:02:03" for 3723 seconds.
QString formatDuration(double seconds);
