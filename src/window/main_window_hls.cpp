// Today's video links in the window: the stream options from the service's
// JSON API (the engine saves the stream).
#include "window/main_window.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "download/rutube_api.h"

QString Tfrm_main::Rutube_video_id(const QString& link) const
{
    if (classifyTypedLink(*LinkPatternTable, link).kind != kKindRutubeVideo)
        return {};
    const std::optional<RutubeVideoLink> video = parseRutubeVideoLink(link);
    return video ? video->id : QString();
}
