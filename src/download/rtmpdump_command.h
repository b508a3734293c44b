#pragma once

#include "download/tool_command.h"

#include <QString>

struct TAppSettings;

// The parts of an RTMP address that rtmpdump takes as separate options: the
// capture groups 1 to 3 of the RTMP link pattern.
struct RtmpStream {
    QString server;    // "rtmp://host[:port]/"
    QString app;       // "rutube_vod_5/", "vod/", ...
    QString playPath;  // "mp4:..."
};

struct RtmpdumpRequest {
    QString toolPath;    // already resolved (tool_path.h)
    RtmpStream stream;
    QString outputFile;  // the file to write, extension already settled
    QString proxy;       // the proxy string of the moment: "socks=A:P" is used here
};

// The rtmpdump command: the tool path, then --socks (SOCKS proxy only), --rtmp,
// --app, --playpath, --swfUrl, --flashVer, --flv, --timeout, --live for the
// "vod" application and -V in debug mode; in the line every value is quoted
// (argument_quoting.h) and every piece introduced by one blank.
ToolCommand rtmpdumpCommand(const TAppSettings& settings, const RtmpdumpRequest& request);

// Streams of the "vod" application are live streams for rtmpdump.
bool isLiveApplication(const QString& app);

// The HTTP address of an RTMP stream's media, for the case where only an HTTP
// proxy is available: the service's video prefix followed by the play path
// without its "mp4:".
QString rtmpHttpFallbackAddress(const QString& videoPrefix, const QString& playPath);
