#pragma once

#include "download/tool_command.h"

#include <QString>

struct TAppSettings;

struct WgetRequest {
    QString toolPath;    // already resolved (tool_path.h)
    QString link;        // the stream address
    QString outputFile;  // the file to write, extension already settled
    QString proxy;       // the proxy string of the moment: "http://A:P", "socks=A:P" or empty
    bool continuePartial = false;  // -c: go on from what the file already holds
};

// The wget command: the tool path, then --user-agent, --tries, --read-timeout,
// -O (with -c before it when a partial file is continued), the proxy piece (-e http_proxy=... or --no-proxy), the rate limit when it
// is on, and the link after "--"; in the line every value is quoted
// (argument_quoting.h) and every piece introduced by one blank.
ToolCommand wgetCommand(const TAppSettings& settings, const WgetRequest& request);
