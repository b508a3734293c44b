// The whole queue's wall time: the window, on the offscreen platform, queues
// the links given (each into its own file) and runs them with "queue parallel"
// at PARALLEL, from the start of the queue to the end of its last entry. The
// program folder's kovinta.ini and regexp.txt are copied from FILES_DIR first
// (they point the window at the local service).
//
//   queue_parallel PARALLEL FILES_DIR LINK...
//
// Prints wall_s, how many entries ended done, and the most that ran at once.
#include "download/download_queue.h"
#include "settings/app_settings.h"
#include "window/main_window.h"

#include "offscreen_window.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: queue_parallel PARALLEL FILES_DIR LINK...\n");
        return 2;
    }
    OffscreenWindowBench bench(argc, argv);
    const QString files = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    for (const char* name : {"kovinta.ini", "regexp.txt"}) {
        if (!QFile::copy(files + QLatin1String(name), bench.folder.dir + QLatin1String(name)))
            return 2;
    }
    auto window = std::make_unique<Tfrm_main>(bench.windowOptions());
    window->setToolErrorsToStderr(true);
    AppSettings.queue_links = true;
    AppSettings.queue_parallel = static_cast<std::uint8_t>(std::atoi(argv[1]));

    QElapsedTimer wall;
    wall.start();
    for (int i = 3; i < argc; ++i)
        window->Queue_link(QString::fromLocal8Bit(argv[i]), bench.folder.saveDir + QStringLiteral("video %1").arg(i - 2));
    window->Start_queue();
    int mostAtOnce = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &bench.app, [&] {
        mostAtOnce = std::max(mostAtOnce, window->Downloads_under_way());
        const QList<QueueEntry>& entries = window->downloadQueue().entries();
        const bool ended = std::none_of(entries.cbegin(), entries.cend(), [](const QueueEntry& entry) {
            return entry.state == QueueState::Waiting || entry.state == QueueState::Resolving ||
                   entry.state == QueueState::Downloading;
        });
        if (ended && window->Downloads_under_way() == 0)
            bench.app.quit();
    });
    poll.start();
    bench.app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const QList<QueueEntry>& entries = window->downloadQueue().entries();
    const auto done = std::count_if(entries.cbegin(), entries.cend(),
                                    [](const QueueEntry& entry) { return entry.state == QueueState::Done; });
    std::printf("wall_s=%.6f done=%d at_once=%d\n", seconds, int(done), mostAtOnce);
    window.reset();
    return done == entries.size() ? 0 : 1;
}
