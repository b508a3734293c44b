#include "download/link_resolver.h"

#include "naming/proxy_string.h"
#include "naming/web_page.h"

#include <QDateTime>
#include <QUrl>

#include <memory>

namespace {

// Why a thumbnail fetched is no cover; empty when it is one.
QString coverFailureOf(const PageResult& page, const QString& extension)
{
    QString failure = pageFailure(page, kMaxCoverBytes);
    if (failure.isEmpty() && extension.isEmpty())
        failure = QStringLiteral("not a JPEG or PNG picture");
    return failure;
}

// The video's page on the service; a private video's token stays out of the file.
QString videoPageUrl(const TAppSettings& settings, const QString& id)
{
    if (settings.site_host.isEmpty() || !isRutubeVideoId(id))
        return {};
    return QStringLiteral("https://") + settings.site_host + QStringLiteral("/video/") + id + QLatin1Char('/');
}

}  // namespace

LinkResolver::LinkResolver(QObject* parent) : QObject(parent), m_jobs(this) {}

LinkResolver::~LinkResolver() = default;

void LinkResolver::resolveDescriptor(const QString& url, const TAppSettings& settings)
{
    auto result = std::make_shared<DescriptorResolution>();
    const auto work = [result, url, settings](const LatestJob::TicketPtr& ticket) {
        const PageResult page =
            Get_page_result(url, Proxy_string(settings), settings, kPageCapBytes, LatestJob::cancelFlag(ticket));
        result->descriptor = parseTrackDescriptor(page.body);
        if (!result->descriptor.address.isEmpty())
            result->end = ResolutionEnd::Found;
        else
            result->end = page.timedOut ? ResolutionEnd::TimedOut : ResolutionEnd::NotFound;
    };
    m_jobs.start(work, [this, result] { Q_EMIT descriptorResolved(*result); });
}

void LinkResolver::resolveVideo(const RutubeVideoLink& link, const TAppSettings& settings)
{
    auto stream = std::make_shared<VideoResolution>();
    const auto work = [stream, link, settings](const LatestJob::TicketPtr& ticket) {
        const std::function<bool()> cancelled = LatestJob::cancelFlag(ticket);
        const QString proxy = Proxy_string(settings);
        const PageResult page = Get_page_result(rutubeOptionsUrl(settings.api_prefix, link), proxy, settings,
                                                kJsonCapBytes, cancelled, AnswerKind::Json);
        stream->refusal = refusalFromOptions(page.httpStatus, page.body);
        if (stream->refusal)
            return;
        const std::optional<RutubeOptions> options = parseRutubeOptions(page.body);
        // A numeric embed id names no file and no video information: without
        // the video's own id the link leads nowhere.
        if (!options || options->playlist.isEmpty() || (link.numeric() && options->effectiveId.isEmpty())) {
            stream->end = page.timedOut ? ResolutionEnd::TimedOut : ResolutionEnd::NotFound;
            // No stream and no reason: the video answer may say why (paid,
            // for subscribers, protected, still to come).
            const RutubeVideoLink video = effectiveVideoLink(link, options ? options->effectiveId : QString());
            if (page.end == PageEnd::Complete && !video.numeric() && !cancelled()) {
                const PageResult info = Get_page_result(rutubeVideoInfoUrl(settings.api_prefix, video), proxy,
                                                        settings, kJsonCapBytes, cancelled, AnswerKind::Json);
                stream->refusal = refusalFromVideoAnswer(info.httpStatus, info.body, QDateTime::currentDateTimeUtc());
            }
            return;
        }
        stream->playlist = options->playlist;
        stream->effectiveId = options->effectiveId;
        stream->end = ResolutionEnd::Found;
        if (cancelled())
            return;
        // The length drives the gauge; without it ffmpeg's own Duration line does.
        const RutubeVideoLink video = effectiveVideoLink(link, options->effectiveId);
        const PageResult info = Get_page_result(rutubeVideoInfoUrl(settings.api_prefix, video), proxy, settings,
                                                kJsonCapBytes, cancelled, AnswerKind::Json);
        const std::optional<RutubeVideoInfo> parsed = videoInfoFromJson(info.body);
        if (parsed)
            stream->durationSeconds = parsed->durationSeconds;
        // A protected stream is encrypted for the site's player: what was
        // named cannot be saved, whatever else the answers say.
        if (const std::optional<VideoRefusal> refusal =
                refusalFromVideoAnswer(info.httpStatus, info.body, QDateTime::currentDateTimeUtc());
            refusal && refusal->kind == RefusalKind::Protected) {
            stream->refusal = refusal;
            stream->playlist.clear();
            stream->end = ResolutionEnd::NotFound;
            return;
        }
        if (parsed && settings.write_metadata) {
            stream->tags = videoTagsOf(*parsed, videoPageUrl(settings, video.id));
            if (!parsed->thumbnailUrl.isEmpty() && !cancelled()) {
                const QUrl address(parsed->thumbnailUrl);
                stream->coverAddress =
                    address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
                PageResult thumbnail =
                    Get_page_result(parsed->thumbnailUrl, proxy, settings, kMaxCoverBytes, cancelled);
                const QString extension = coverImageExtension(thumbnail.body);
                stream->coverFailure = coverFailureOf(thumbnail, extension);
                if (stream->coverFailure.isEmpty())
                    stream->cover = {std::move(thumbnail.body), extension, stream->coverAddress};
            }
        }
        // Fetched here, off the window's thread, from the answer that named
        // them: their addresses may not outlive it.
        if (settings.save_subtitles && !cancelled())
            stream->subtitles = fetchSubtitles(options->captions, settings, cancelled);
    };
    m_jobs.start(work, [this, stream] { Q_EMIT videoResolved(*stream); });
}

bool LinkResolver::cancel()
{
    return m_jobs.cancel();
}
