// Today's video links in the window: the stream options from the service's
// JSON API (the engine saves the stream).
#include "window/main_window.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "download/parsed_link.h"

QString Tfrm_main::Rutube_video_id(const QString& link) const
{
    const ParsedLink parsed = parseLink(*LinkPatternTable, link);
    return parsed.video ? parsed.video->id : QString();
}
