#include "settings/app_settings.h"

TAppSettings AppSettings;

QString TAppSettings::defaultUserAgent()
{
    return QStringLiteral("Opera/9.80 (Windows NT 6.1; U; ru) Presto/2.6.30 Version/10.63");
}
