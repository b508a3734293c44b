#pragma once

#include "download/parsed_link.h"
#include "naming/file_names.h"  // trimBlanksAndControls()
#include "settings/app_settings.h"

#include <QString>

class LinkPatternTable;

// A download as it is asked for, with all it needs to run: the link read
// once, where the file goes, and the settings as they were when it was asked
// for, so that a download that waited runs as it was queued and no run reads
// what another changes meanwhile.
struct DownloadRequest {
    ParsedLink link;
    // A folder ending in '/', a file path or a bare file name; for a download
    // taken up again, the file its earlier run began.
    QString saveName;
    // Where a name without a folder, or a relative folder, goes.
    QString defaultFolder;
    // The pattern table's RTMP expression: its groups split an RTMP address
    // into server, application and play path.
    QString rtmpExpression;
    TAppSettings settings;
};

// The request for `link` (read here, by `patterns`) with a copy of `settings`.
DownloadRequest makeDownloadRequest(const LinkPatternTable& patterns, const QString& link, const QString& saveName,
                                    const QString& defaultFolder, const TAppSettings& settings);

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

