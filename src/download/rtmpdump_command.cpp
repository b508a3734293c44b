#include "download/rtmpdump_command.h"

#include "download/command_line.h"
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

QString rtmpdumpCommandLine(const TAppSettings& settings, const RtmpdumpRequest& request)
{
    // The parts come from a pattern that lets blanks and line breaks stand
    // around the address; rtmpdump would take them as part of a value.
    const QString server = trimStreamAddress(request.stream.server);
    const QString app = trimStreamAddress(request.stream.app);
    const QString playPath = trimStreamAddress(request.stream.playPath);

    QString line = quoteArgument(request.toolPath);
    if (settings.proxy_using && settings.proxy_type) {
        QStringView proxy = request.proxy;
        if (proxy.startsWith(socksPrefix()))
            proxy = proxy.mid(socksPrefix().size());
        line += u" --socks " + quoteArgument(proxy);
    }
    line += u" --rtmp " + quoteArgument(server);
    line += u" --app " + quoteArgument(app);
    line += u" --playpath " + quoteArgument(playPath);
    line += u" --swfUrl " + quoteArgument(settings.rtmpdump_player);
    line += u" --flashVer " + quoteArgument(settings.rtmpdump_flashver);
    line += u" --flv " + quoteArgument(request.outputFile);
    line += u" --timeout " + quoteArgument(QString::number(settings.timeout));
    if (isLiveApplication(app))
        line += u" --live";
    if (settings.debug_mode)
        line += u" -V";
    return line;
}

QString rtmpHttpFallbackAddress(const QString& videoPrefix, const QString& playPath)
{
    return videoPrefix + trimStreamAddress(playPath).mid(4);
}
