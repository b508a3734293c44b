#include "download/wget_command.h"

#include "download/speed_limit.h"
#include "download/stream_address.h"
#include "settings/app_settings.h"

ToolCommand wgetCommand(const TAppSettings& settings, const WgetRequest& request)
{
    ToolCommandBuilder command(request.toolPath);
    command.option(u"--user-agent", settings.user_agent);
    // The service's video servers refuse a request that names no page of it.
    if (const QString referer = settings.serviceReferer(); !referer.isEmpty())
        command.option(u"--referer", referer);
    command.option(u"--tries", QString::number(settings.tries));
    command.option(u"--read-timeout", QString::number(settings.timeout));
    if (request.continuePartial)
        command.option(u"-c");
    command.option(u"-O", request.outputFile);
    // The proxy string goes in as it is. wget has no SOCKS support: the engine
    // refuses a SOCKS proxy before a command is built.
    if (settings.proxy_using)
        command.option(u"-e").joined(u"http_proxy=", request.proxy);
    else
        command.option(u"--no-proxy");
    if (const qint64 limit = speedLimitBytesPerSecond(settings); limit > 0)
        command.joined(u"--limit-rate=", QString::number(limit / 1024) + u'k');
    // After "--" wget reads no more options, so no address can pass for one.
    command.option(u"--").value(trimStreamAddress(request.link));
    return command.command();
}
