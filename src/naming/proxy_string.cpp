#include "naming/proxy_string.h"

#include "settings/app_settings.h"

QString Proxy_string(const TAppSettings& settings)
{
    if (!settings.proxy_using)
        return {};
    const QString prefix = settings.proxy_type ? QStringLiteral("socks=") : QStringLiteral("http://");
    return prefix + settings.proxy_address + QLatin1Char(':') + QString::number(settings.proxy_port);
}

QByteArray curlProxyAddress(const QString& proxy)
{
    static const QString socks = QStringLiteral("socks=");
    if (proxy.startsWith(socks))
        return "socks4://" + proxy.mid(socks.size()).toUtf8();
    return proxy.toUtf8();
}
