#pragma once

#include "naming/file_names.h"  // trimBlanksAndControls()

#include <QString>

// The parts of a download request that need no window: where a link kind is
// routed, and the service's placeholder for a missing file.

enum class DispatchRoute {
    Descriptor,  // a track page or a descriptor link: through the track descriptor
    Http,        // a direct HTTP link: wget
    Rtmp,        // a direct RTMP link: rtmpdump
    RutubeVideo, // today's video page: the JSON API, then ffmpeg on the HLS stream
    None,        // a kind name the program does not download
};

// The route of the table entry named `kindName`. Names are compared exactly,
// letter case included: an entry whose name differs only in case is classified
// but not routed.
DispatchRoute dispatchRoute(const QString& kindName);

// The expression that finds the service's placeholder for a missing file:
// "http://", the site host, "/not_found." and iflv, flv or mp4. The host's dots
// match any character; any other character of it matches only itself.
QString notFoundExpression(const QString& siteHost);

// True when the placeholder's address stands anywhere in `address` (letter case
// counts).
bool pointsToNotFound(const QString& address, const QString& siteHost);

