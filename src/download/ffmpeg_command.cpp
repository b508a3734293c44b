#include "download/ffmpeg_command.h"

#include "download/speed_limit.h"
#include "download/tool_output.h"
#include "settings/app_settings.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

ToolCommand ffmpegCommand(const TAppSettings& settings, const FfmpegRequest& request)
{
    ToolCommandBuilder command(request.toolPath);
    // -nostdin: ffmpeg reads no keys from a terminal it has not got; a stop
    // reaches it as SIGINT, on which it finishes the file it writes.
    command.option(u"-hide_banner").option(u"-nostdin").option(u"-nostats").option(u"-progress").option(u"pipe:1");
    command.option(u"-user_agent", settings.user_agent);
    // The service's video servers refuse a request that names no page of it.
    if (const QString referer = settings.serviceReferer(); !referer.isEmpty())
        command.option(u"-referer", referer);
    // The HLS demuxer hands user agent, referrer and proxy on to every playlist
    // and segment request.
    command.option(u"-http_proxy", settings.proxy_using ? request.proxy : QString());
    if (settings.timeout > 0)
        command.option(u"-rw_timeout", QString::number(qint64(settings.timeout) * 1000000));
    // The playlist comes from the service; its segments may name any URL. Only
    // network protocols are let through, never file: or concat:.
    command.option(u"-protocol_whitelist", QStringLiteral("http,https,tcp,tls,crypto,httpproxy"));
    // A live playlist is saved from the first segment it lists, not from the
    // last few (ffmpeg's default: the live edge), as a user saving it expects.
    command.option(u"-live_start_index", QStringLiteral("0"));
    // ffmpeg limits its input by the stream's own time, not by bytes: read
    // at the limit's multiple of the stream's bitrate, it keeps near the limit.
    if (const double rate = ffmpegReadRate(speedLimitBytesPerSecond(settings), request.bitsPerSecond); rate > 0)
        command.option(u"-readrate", QString::number(rate, 'f', 3));
    command.option(u"-i", request.playlist);
    command.option(u"-c").option(u"copy").option(u"-f").option(u"mp4").option(u"-y");
    command.value(u"file:" + request.outputFile);
    return command.command();
}

FfmpegProgressParser::FfmpegProgressParser(const QLocale& locale, double durationSeconds, double allowedShortfall)
    : m_locale(locale), m_duration(durationSeconds > 0 ? durationSeconds : 0), m_allowedShortfall(allowedShortfall > 0 ? allowedShortfall : 2.0)
{
}

FfmpegProgressUpdate FfmpegProgressParser::line(const QString& line)
{
    FfmpegProgressUpdate update;
    if (line.startsWith(QLatin1String("out_time_us="))) {
        bool ok = false;
        const qint64 us = line.mid(12).toLongLong(&ok);
        // ffmpeg prints N/A before the first packet, and a negative time for a
        // stream whose first timestamps lie before zero.
        if (ok)
            m_written = double(std::max<qint64>(us, 0)) / 1e6;
        if (ok && m_duration > 0) {
            const double percent = double(std::max<qint64>(us, 0)) / (m_duration * 10000.0);
            // Clamped before the conversion: a time far beyond the length (a
            // short or wrong length) gives a quotient no int holds.
            update.gauge = static_cast<int>(std::clamp(percent, 0.0, 100.0));
        }
    } else if (line.startsWith(QLatin1String("total_size="))) {
        bool ok = false;
        const qint64 bytes = line.mid(11).toLongLong(&ok);
        if (ok && bytes > 0)
            update.downloaded = formatMegabytes(double(bytes) / 1048576.0, m_locale);
    } else if (line == QLatin1String("progress=end")) {
        if (m_duration > 0)
            update.gauge = 100;
    } else if (m_duration <= 0) {
        static const QRegularExpression durationLine(
            QStringLiteral(R"re(^\s*Duration:\s*(\d+):(\d{2}):(\d{2}(?:\.\d+)?),)re"));
        const QRegularExpressionMatch match = durationLine.match(line);
        if (match.hasMatch()) {
            m_duration = match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60
                + match.captured(3).toDouble();
            if (m_duration > 0)
                update.total = formatDuration(m_duration);
        }
    }
    return update;
}

bool FfmpegProgressParser::fellShort() const
{
    if (m_duration <= 0)
        return false;
    return m_duration - m_written > m_allowedShortfall;
}

QString formatDuration(double seconds)
{
    // The length comes from the service's answer or ffmpeg's log, and may be any
    // double: beyond what qint64 holds llround gives no defined number.
    constexpr double longest = 9e18;
    const auto total = static_cast<qint64>(std::llround(seconds > 0 ? std::min(seconds, longest) : 0.0));
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}
