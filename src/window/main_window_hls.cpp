// Today's video links in the window: the stream options from the service's
// JSON API, then ffmpeg copying the HLS stream into an MP4.
#include "window/main_window.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "core/run_state.h"
#include "download/ffmpeg_command.h"
#include "download/process_runner.h"
#include "download/rutube_api.h"
#include "download/tool_path.h"
#include "naming/proxy_string.h"
#include "settings/app_settings.h"

#include <QLocale>
#include <QProgressBar>

#include <csignal>

namespace {

// On SIGINT ffmpeg stops reading, writes the MP4's index and exits; a killed
// ffmpeg leaves a file without one, which no player opens. Writing the index
// takes a moment; a tool still there after this is killed all the same.
constexpr GracefulStop kFfmpegStop{SIGINT, 5000};

}  // namespace

QString Tfrm_main::Rutube_video_id(const QString& link) const
{
    if (classifyTypedLink(*LinkPatternTable, link).kind != kKindRutubeVideo)
        return {};
    const std::optional<RutubeVideoLink> video = parseRutubeVideoLink(link);
    return video ? video->id : QString();
}

int Tfrm_main::Rutube_video_download(const QString& link, const QString& target)
{
    const std::optional<RutubeVideoLink> video = parseRutubeVideoLink(link);
    if (!video) {
        Refuse_dispatch(Text(Msg::NoTrackId));
        return -1;
    }
    Log(Msg::HlsCheckingLink);
    const QString playlist = Fetch_hls_playlist(*video, AppSettings);
    Debug(QStringLiteral("Rutube_video_download() playlist: ") + playlist);
    if (playlist.isEmpty()) {
        // Nothing fetched, not JSON, an error object, or no HLS address in it.
        Refuse_dispatch(Text(Msg::FileNotFound));
        return -1;
    }
    // The length drives the gauge; without it ffmpeg's own Duration line does.
    const std::optional<RutubeVideoInfo> info = Fetch_video_info(*video, AppSettings);
    return Hls_download(playlist, target, info ? info->durationSeconds : 0);
}

int Tfrm_main::Hls_ffmpeg_download(const QString& playlist, const QString& target, double durationSeconds)
{
    // ffmpeg's HTTP client knows HTTP proxies only; handed nothing it would go
    // direct, past the proxy the user asked for.
    if (AppSettings.proxy_using && AppSettings.proxy_type) {
        Refuse_dispatch(Text(Msg::FfmpegCannotUseSocks));
        return -1;
    }

    FfmpegRequest request;
    request.toolPath = resolveToolPath(AppSettings.ffmpeg_binary, Local_dir());
    request.playlist = playlist;
    request.outputFile = mp4OutputFile(target);
    request.proxy = Proxy_string(AppSettings);
    Log(Text(Msg::OutputFileName).arg(request.outputFile));
    const ToolCommand command = ffmpegCommand(AppSettings, request);
    Debug(QStringLiteral("Hls_download() command: \r\n") + command.commandLine);

    m_ffmpegOutput = std::make_shared<FfmpegProgressParser>(QLocale::system(), durationSeconds);
    Show_hls_running(durationSeconds);
    doscom->start(command, kFfmpegStop);
    return 0;
}

void Tfrm_main::Show_hls_running(double durationSeconds)
{
    if (durationSeconds > 0)
        Set_panel_text(formatDuration(durationSeconds), 2);
    RunState.http_download_running = true;
    m_hlsRunning = true;
    gprg->setTextVisible(true);
    Set_tray_animation(true);
    Log(Msg::Downloading);
}
