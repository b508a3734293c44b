// The engine's HLS runs: the segment downloader, and ffmpeg for live streams
// and for what the downloader hands over.
#include "download/download_engine.h"

#include "download/download_engine_parts.h"
#include "download/ffmpeg_command.h"
#include "download/hls_downloader.h"
#include "download/partial_file.h"
#include "download/partial_folder.h"
#include "download/speed_limit.h"
#include "download/tool_path.h"
#include "naming/proxy_string.h"
#include "naming/target_name.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

DownloadEngine::ToolStart DownloadEngine::downloadHls(const QString& playlist, const QString& target, double durationSeconds,
                                                      const TAppSettings& settings, const VideoTags& tags,
                                                      const VideoCover& cover)
{
    takeSettings(settings);
    m_hlsTarget = target;
    m_hlsDuration = durationSeconds;

    const PartialFile& partial = partialFor(mp4OutputFile(target), playlist);
    HlsJob job;
    job.playlist = playlist;
    job.folder = partial.partialPath();
    job.ffmpegPath = resolveToolPath(m_settings.ffmpeg_binary, m_programDir);
    job.durationSeconds = durationSeconds;
    job.maxHeight = m_settings.video_quality;
    job.fetch = hlsFetchOptions(m_settings);
    job.tags = tags;
    job.cover = cover;
    say(Msg::OutputFileName, {partial.finalPath()});

    m_ffmpegOutput.reset();
    markRunning(DownloadTool::Ffmpeg, durationSeconds);
    m_hlsEnds.started(m_hls->isRunning());
    m_hls->start(job);
    return ToolStart::Started;
}

DownloadEngine::ToolStart DownloadEngine::downloadHlsWithFfmpeg(const QString& playlist, const QString& target, double durationSeconds,
                                          double targetDuration, qint64 bitsPerSecond)
{
    // ffmpeg's HTTP client knows HTTP proxies only; handed nothing it would go
    // direct, past the proxy the user asked for.
    if (m_settings.proxy_using && m_settings.proxy_type) {
        refuse(Msg::FfmpegCannotUseSocks);
        return ToolStart::Refused;
    }

    FfmpegRequest request;
    request.toolPath = resolveToolPath(m_settings.ffmpeg_binary, m_programDir);
    request.playlist = playlist;
    const PartialFile& partial = partialFor(mp4OutputFile(target), playlist);
    // Into the partial folder, beside the segments the downloader kept.
    request.outputFile = partialFolderOutput(partial.partialPath());
    request.proxy = Proxy_string(m_settings);
    request.bitsPerSecond = bitsPerSecond;
    say(Msg::OutputFileName, {partial.finalPath()});
    if (const qint64 limit = speedLimitBytesPerSecond(m_settings); limit > 0) {
        const QString kilobytes = QString::number(limit / 1024);
        const double rate = ffmpegReadRate(limit, bitsPerSecond);
        const auto hundredths = std::llround(std::max(rate, 0.01) * 100);
        if (rate > 0)
            say(Msg::FfmpegSpeedLimit, {kilobytes, QString::number(hundredths / 100),
                                        QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'))});
        else
            say(Msg::FfmpegSpeedNotLimited, {kilobytes});
    }
    const ToolCommand command = ffmpegCommand(m_settings, request);
    Q_EMIT debug(QStringLiteral("Hls_download() command: \r\n") + command.commandLine);

    // Whole when at most the playlist's longest segment is missing: the
    // service's length and the stream's differ by less than that.
    m_ffmpegOutput = std::make_shared<FfmpegProgressParser>(QLocale::system(), durationSeconds, targetDuration);
    markRunning(DownloadTool::Ffmpeg, durationSeconds);
    startTool(command, engine_parts::kFfmpegStop);
    return ToolStart::Started;
}

void DownloadEngine::handOver(const QString& reason, const QString& playlist, double targetDuration,
                              qint64 bitsPerSecond)
{
    if (!m_hlsEnds.belongsToCurrentRun(0))
        return;
    say(Msg::HlsHandedToFfmpeg, {reason});
    // The variant the segment downloader chose, not the master: handed a
    // master, ffmpeg saves a variant of its own choosing, whatever the setting.
    if (downloadHlsWithFfmpeg(playlist, m_hlsTarget, m_hlsDuration, targetDuration, bitsPerSecond) != ToolStart::Started)
        runEnded(1);
}

void DownloadEngine::hlsEnded(int exitCode)
{
    if (m_hlsEnds.belongsToCurrentRun(exitCode))
        runEnded(exitCode);
}
