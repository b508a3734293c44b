#include "download/wget_command.h"

#include "download/command_line.h"
#include "download/stream_address.h"
#include "settings/app_settings.h"

QString wgetCommandLine(const TAppSettings& settings, const WgetRequest& request)
{
    QString line = quoteArgument(request.toolPath);
    line += u" --user-agent " + quoteArgument(settings.user_agent);
    line += u" --tries " + quoteArgument(QString::number(settings.tries));
    line += u" --read-timeout " + quoteArgument(QString::number(settings.timeout));
    line += u" -O " + quoteArgument(request.outputFile);
    // The proxy string goes in as it is. wget has no SOCKS support: Http_download
    // refuses a SOCKS proxy before a command line is built.
    if (settings.proxy_using)
        line += u" -e http_proxy=" + quoteArgument(request.proxy);
    else
        line += u" --no-proxy";
    if (settings.wget_limit_speed)
        line += u" --limit-rate=" + quoteArgument(QString(QString::number(settings.wget_speed) + u'k'));
    // After "--" wget reads no more options, so no address can pass for one.
    line += u" -- " + quoteArgument(trimStreamAddress(request.link));
    return line;
}
