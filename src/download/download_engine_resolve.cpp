// The engine's questions to the service: where a track descriptor points,
// and a video's HLS stream, length and subtitles.
#include "download/download_engine.h"

#include "download/download_request.h"
#include "download/link_resolver.h"
#include "download/partial_file.h"
#include "download/subtitle_files.h"
#include "download/track_descriptor.h"
#include "naming/file_names.h"
#include "naming/target_name.h"

#include <algorithm>

void DownloadEngine::resolveDescriptor(const QString& url, const QString& target, const QString& rtmpExpression,
                                       const TAppSettings& settings)
{
    takeSettings(settings);
    m_target = target;
    m_rtmpExpression = rtmpExpression;
    m_resolver->resolveDescriptor(url, m_settings);
}

void DownloadEngine::resolveVideo(const RutubeVideoLink& link, const QString& target, const TAppSettings& settings)
{
    takeSettings(settings);
    say(Msg::HlsCheckingLink);
    m_target = target;
    m_resolver->resolveVideo(link, m_settings);
}

void DownloadEngine::descriptorResolved(const DescriptorResolution& result)
{
    const TrackDescriptor& descriptor = result.descriptor;
    if (m_settings.debug_mode) {
        for (const QString& entry : descriptor.debugEntries)
            Q_EMIT text(entry);
    }
    if (descriptor.scheme == StreamScheme::Http)
        say(Msg::HttpCheckingLink);
    else if (descriptor.scheme == StreamScheme::Rtmp)
        say(Msg::RtmpCheckingLink);

    const QString& address = descriptor.address;
    if (address.startsWith(QLatin1String("http")) && !pointsToNotFound(address, m_settings.site_host)) {
        downloadHttp(address, m_target, m_settings);
    } else if (address.startsWith(QLatin1String("rtmp"))) {
        if (downloadRtmp(address, m_target, m_rtmpExpression, m_settings) == ToolStart::NotRtmp) {
            refuse(Msg::RtmpAddressRefused);
            Q_EMIT resolutionEnded(false);
            return;
        }
    } else {
        // Nothing fetched, no address in it, the service's placeholder, or
        // another scheme.
        resolutionFailed(result.end == ResolutionEnd::TimedOut);
        return;
    }
    Q_EMIT resolutionEnded(m_toolRunning);
}

void DownloadEngine::videoResolved(const VideoResolution& result)
{
    Q_EMIT debug(QStringLiteral("Rutube_video_download() playlist: ") + result.playlist);
    if (result.refusal) {
        resolutionRefused(*result.refusal);
        return;
    }
    // A target still to settle: a numeric link, saved under the video's own id.
    const bool unnamed = m_target.isEmpty();
    if (result.playlist.isEmpty() || (unnamed && result.effectiveId.isEmpty())) {
        // Nothing fetched, not JSON, an error object, no HLS address in it, or
        // no video id for a numeric link.
        resolutionFailed(result.end == ResolutionEnd::TimedOut);
        return;
    }
    if (unnamed) {
        m_target = reserve(m_targetFolder + result.effectiveId + QStringLiteral(".mp4"), m_link);
        m_targetFolder.clear();
        if (m_target.isEmpty()) {
            Q_EMIT resolutionEnded(false);
            return;
        }
        Q_EMIT debug(QStringLiteral("Decide_naming(): ") + fileNamePart(m_target));
        Q_EMIT targetChosen(m_target);
    }
    // Before the stream: the files are small, and the log says at once which
    // arrived; a download that goes on keeps those its first run saved.
    const bool keepSaved = m_partial && m_partial->continues();
    for (const SubtitleReport& report : saveFetchedSubtitles(result.subtitles, mp4OutputFile(m_target), keepSaved))
        say(report.id, report.arguments);
    if (!result.coverFailure.isEmpty())
        say(Msg::CoverNotAttached, {result.coverAddress, result.coverFailure});
    Q_EMIT resolutionEnded(downloadHls(result.playlist, m_target, result.durationSeconds, m_settings, result.tags,
                                       result.cover) == ToolStart::Started);
}

// The not-found line stays, and the service's reason follows it.
void DownloadEngine::resolutionRefused(const VideoRefusal& refusal)
{
    endPartial(false);
    say(Msg::FileNotFound);
    const RefusalLine line = refusalLine(refusal);
    say(line.id, line.arguments);
    if (!refusal.serviceText.isEmpty())
        say(Msg::ServiceSays, {refusal.serviceText});
    Q_EMIT refused();
    Q_EMIT resolutionEnded(false);
}

void DownloadEngine::resolutionFailed(bool timedOut)
{
    if (timedOut)
        say(Msg::ServiceNoAnswer, {QString::number(std::max(1, int(m_settings.get_name_timeout)))});
    refuse(Msg::FileNotFound);
    Q_EMIT resolutionEnded(false);
}
