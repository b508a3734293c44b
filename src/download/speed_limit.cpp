#include "download/speed_limit.h"

#include "settings/app_settings.h"

#include <algorithm>

qint64 speedLimitBytesPerSecond(const TAppSettings& settings)
{
    if (!settings.wget_limit_speed || settings.wget_speed <= 0)
        return 0;
    return qint64(settings.wget_speed) * 1024;
}

double ffmpegReadRate(qint64 limitBytesPerSecond, qint64 bitsPerSecond)
{
    if (limitBytesPerSecond <= 0 || bitsPerSecond <= 0)
        return 0;
    return std::max(double(limitBytesPerSecond) * 8.0 / double(bitsPerSecond), 0.001);
}
