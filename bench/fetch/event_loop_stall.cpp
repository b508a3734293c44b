// The window's event loop while the service does not answer: the longest gap
// between the ticks of a 5 ms timer while a track descriptor and a video's
// stream options are asked of a server that takes the connection and says
// nothing. Beside it, the same fetch made on the window's thread (as a blocking
// call), as the yardstick.
//
//   event_loop_stall STALL_HOST [TIMEOUT_SECONDS]
#include "core/read_limits.h"
#include "download/rutube_api.h"
#include "download/track_descriptor.h"
#include "naming/proxy_string.h"
#include "naming/web_page.h"
#include "settings/app_settings.h"
#include "window/main_window.h"

#include "offscreen_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QComboBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Runs the event loop with a 5 ms timer until `done` (or 30 s); the longest
// gap between two ticks, in ms. `start` runs from the loop's first tick.
double longestGapMs(const std::function<void()>& start, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    qint64 last = -1;
    double longest = 0;
    bool started = false;
    QTimer tick;
    tick.setInterval(5);
    QEventLoop loop;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            longest = std::max(longest, double(now - last) / 1e6);
        last = now;
        if (!started) {
            started = true;
            start();
        } else if (done() || clock.elapsed() > 30000) {
            loop.quit();
        }
    });
    clock.start();
    tick.start();
    loop.exec();
    return longest;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: event_loop_stall STALL_HOST [TIMEOUT_SECONDS]\n");
        return 2;
    }
    OffscreenWindowBench bench(argc, argv);
    const ProgramFolder& folder = bench.folder;
    Tfrm_main window(bench.windowOptions());
    const QString stall = QString::fromLocal8Bit(argv[1]);
    AppSettings.get_name_timeout = static_cast<std::uint8_t>(argc > 2 ? std::atoi(argv[2]) : 4);
    AppSettings.proxy_using = false;
    AppSettings.descriptor_host = stall;
    AppSettings.api_prefix = QStringLiteral("http://") + stall + QStringLiteral("/api/");

    const QString id = QStringLiteral("0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0");
    const struct {
        const char* what;
        QString link;
        std::function<void()> blocking;
    } cases[] = {
        {"descriptor", QStringLiteral("http://rutube.ru/tracks/1234567.html?v=") + id,
         [&] { parseTrackDescriptor(Get_page(descriptorUrl(stall, id), Proxy_string(AppSettings), AppSettings)); }},
        {"JSON API", QStringLiteral("https://rutube.ru/video/") + id + QLatin1Char('/'),
         [&] {
             hlsPlaylistFromOptions(Get_page(rutubeOptionsUrl(AppSettings.api_prefix, RutubeVideoLink{id, {}}),
                                             Proxy_string(AppSettings), AppSettings, kJsonCapBytes));
         }},
    };
    for (const auto& c : cases) {
        bool blockingDone = false;
        const double onThread = longestGapMs(
            [&] {
                c.blocking();
                blockingDone = true;
            },
            [&] { return blockingDone; });
        const double window_ = longestGapMs(
            [&] {
                window.edt_ads->setText(c.link);
                window.edt_savename->setEditText(folder.dir);
                window.btn_downloadClick();
            },
            [&] { return !window.Download_busy(); });
        std::printf("%-11s longest stall: %7.1f ms (the fetch on the window's thread: %7.1f ms)\n", c.what, window_,
                    onThread);
    }
    return 0;
}
