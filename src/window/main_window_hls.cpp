// Today's video links in the window: the stream options from the service's
// JSON API, then ffmpeg copying the HLS stream into an MP4.
#include "window/main_window.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "core/run_state.h"
#include "download/ffmpeg_command.h"
#include "download/link_resolver.h"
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
    // The stream options and the video's length, fetched off the window's
    // thread; Video_resolved goes on.
    m_resolveTarget = target;
    resolver->resolveVideo(*video, AppSettings);
    return 0;
}

void Tfrm_main::Video_resolved(const VideoResolution& result)
{
    Debug(QStringLiteral("Rutube_video_download() playlist: ") + result.playlist);
    if (result.playlist.isEmpty()) {
        // Nothing fetched, not JSON, an error object, or no HLS address in it.
        Resolution_failed(result.end == ResolutionEnd::TimedOut, Text(Msg::FileNotFound));
        return;
    }
    const bool started = Hls_download(result.playlist, m_resolveTarget, result.durationSeconds) == 0;
    Q_EMIT resolutionEnded(started);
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
    const QString commandLine = ffmpegCommandLine(AppSettings, request);
    Debug(QStringLiteral("Hls_download() command: \r\n") + commandLine);

    m_ffmpegOutput = std::make_shared<FfmpegProgressParser>(QLocale::system(), durationSeconds);
    Show_hls_running(durationSeconds);
    doscom->start(commandLine, kFfmpegStop);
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
