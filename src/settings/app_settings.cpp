#include "settings/app_settings.h"

TAppSettings AppSettings;

// The service and its video servers refuse requests that do not look like a
// desktop browser's; the agent is a current one's, as it names itself.
QString TAppSettings::defaultUserAgent()
{
    return QStringLiteral(
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/143.0.0.0 "
        "Safari/537.36");
}

// The agent the program sent before the service began to refuse it: a settings
// file that still names it was written with the old default, not by choice.
QString TAppSettings::formerDefaultUserAgent()
{
    return QStringLiteral("Opera/9.80 (Windows NT 6.1; U; ru) Presto/2.6.30 Version/10.63");
}

QString TAppSettings::serviceReferer() const
{
    return site_host.isEmpty() ? QString() : QStringLiteral("https://") + site_host + QLatin1Char('/');
}
