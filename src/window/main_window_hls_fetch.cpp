// HLS streams in the window: a video on demand fetched segment by segment by
// hls_fetch, a live stream handed over to ffmpeg. The end is reported as a
// tool's end (doscomTerminated), so the log, the gauge and the tray read the same.
#include "window/main_window.h"

#include "core/run_state.h"
#include "download/ffmpeg_command.h"
#include "download/hls_downloader.h"
#include "download/tool_path.h"
#include "settings/app_settings.h"

#include <QProgressBar>

void Tfrm_main::Connect_hls_handlers()
{
    connect(hls_fetch, &HlsDownloader::logMessage, this, [this](Msg id, const QStringList& arguments) {
        QString line = Text(id);
        for (const QString& argument : arguments)
            line = line.arg(argument);
        Log(line);
    });
    connect(hls_fetch, &HlsDownloader::progress, this, &Tfrm_main::Show_progress);
    connect(hls_fetch, &HlsDownloader::finished, this,
            [this](int exitCode) { doscomTerminated(static_cast<quint32>(exitCode)); });
    connect(hls_fetch, &HlsDownloader::toolStartFailed, this, &Tfrm_main::doscomStartFailed);
    connect(hls_fetch, &HlsDownloader::handOver, this, [this](const QString& reason) {
        Log(Text(Msg::HlsHandedToFfmpeg).arg(reason));
        if (Hls_ffmpeg_download(m_hlsPlaylist, m_hlsTarget, m_hlsDuration) != 0)
            doscomTerminated(1);
    });
}

int Tfrm_main::Hls_download(const QString& playlist, const QString& target, double durationSeconds)
{
    m_hlsPlaylist = playlist;
    m_hlsTarget = target;
    m_hlsDuration = durationSeconds;

    HlsJob job;
    job.playlist = playlist;
    job.outputFile = mp4OutputFile(target);
    job.ffmpegPath = resolveToolPath(AppSettings.ffmpeg_binary, Local_dir());
    job.durationSeconds = durationSeconds;
    job.fetch = hlsFetchOptions(AppSettings);
    Log(Text(Msg::OutputFileName).arg(job.outputFile));

    m_ffmpegOutput.reset();
    Show_hls_running(durationSeconds);
    hls_fetch->start(job);
    return 0;
}
