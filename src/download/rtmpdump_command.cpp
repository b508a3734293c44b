#include "download/rtmpdump_command.h"

#include "download/stream_address.h"
#include "settings/app_settings.h"

namespace {

const QString& socksPrefix()
{
    static const QString prefix = QStringLiteral("socks=");
    return prefix;
}

}  // namespace

bool isLiveApplication(const QString& app)
{
    return app == u"vod/" || app == u"vod";
}

ToolCommand rtmpdumpCommand(const TAppSettings& settings, const RtmpdumpRequest& request)
{
    // The parts come from a pattern that lets blanks and line breaks stand
    // around the address; rtmpdump would take them as part of a value.
    const QString server = trimStreamAddress(request.stream.server);
    const QString app = trimStreamAddress(request.stream.app);
    const QString playPath = trimStreamAddress(request.stream.playPath);

    ToolCommandBuilder command(request.toolPath);
    if (settings.proxy_using && settings.proxy_type) {
        QString proxy = request.proxy;
        if (proxy.startsWith(socksPrefix()))
            proxy.remove(0, socksPrefix().size());
        command.option(u"--socks", proxy);
    }
    command.option(u"--rtmp", server);
    command.option(u"--app", app);
    command.option(u"--playpath", playPath);
    command.option(u"--swfUrl", settings.rtmpdump_player);
    command.option(u"--flashVer", settings.rtmpdump_flashver);
    command.option(u"--flv", request.outputFile);
    command.option(u"--timeout", QString::number(settings.timeout));
    if (isLiveApplication(app))
        command.option(u"--live");
    if (settings.debug_mode)
        command.option(u"-V");
    return command.command();
}

QString rtmpHttpFallbackAddress(const QString& videoPrefix, const QString& playPath)
{
    return videoPrefix + trimStreamAddress(playPath).mid(4);
}
