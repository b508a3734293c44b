// Today's video links in the window: the stream options from the service's
// JSON API, then the HLS stream saved into an MP4 (by the engine).
#include "window/main_window.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "download/download_engine.h"
#include "download/rutube_api.h"

QString Tfrm_main::Rutube_video_id(const QString& link) const
{
    if (classifyTypedLink(*LinkPatternTable, link).kind != kKindRutubeVideo)
        return {};
    const std::optional<RutubeVideoLink> video = parseRutubeVideoLink(link);
    return video ? video->id : QString();
}

int Tfrm_main::Hls_download(const QString& playlist, const QString& target, double durationSeconds)
{
    return engine->downloadHls(playlist, target, durationSeconds);
}
