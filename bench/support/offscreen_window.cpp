#include "offscreen_window.h"

#include <sys/resource.h>

OffscreenPlatform::OffscreenPlatform()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

OffscreenWindowBench::OffscreenWindowBench(int& argc, char** argv) : app(argc, argv)
{
    folder.dir = home.path() + QLatin1Char('/');
    folder.saveDir = folder.dir;
}

Tfrm_main::Options OffscreenWindowBench::windowOptions() const
{
    return Tfrm_main::Options{folder, home.path() + QStringLiteral("/key")};
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
