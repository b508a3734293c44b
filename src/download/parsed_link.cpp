#include "download/parsed_link.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "naming/file_names.h"

ParsedLink parseLink(const LinkPatternTable& table, const QString& text)
{
    ParsedLink parsed;
    parsed.text = text;
    parsed.address = trimBlanksAndControls(text);
    const LinkMatch match = classifyTypedLink(table, text);
    if (!match.found())
        return parsed;
    parsed.index = static_cast<int>(match.index);
    parsed.kind = match.kind;
    parsed.expression = match.expression;
    parsed.trackId = Extract_track_id(text);
    if (parsed.kind == kKindRutubeVideo)
        parsed.video = parseRutubeVideoLink(parsed.address);
    else if (parsed.kind == kKindRutubeList)
        parsed.list = parseRutubeListLink(parsed.address);
    return parsed;
}

LinkNameSource nameSourceOf(const ParsedLink& link)
{
    LinkNameSource source;
    source.video = link.kind == kKindRutubeVideo;
    if (link.video) {
        source.videoId = link.video->id;
        source.numericVideo = link.video->numeric();
    }
    source.trackId = link.trackId;
    return source;
}
