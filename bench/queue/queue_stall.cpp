// The window's event loop with a long queue: the longest gap between the ticks
// of a 5 ms timer while the window starts with a queue file of N waiting
// entries (2 000 by default), shows its Queue page, runs the first entry with a
// stand-in wget that prints a progress line every 10 ms for two seconds until
// the second entry starts, and the list is scrolled to its end and back meanwhile. The window is made inside
// the loop, so the time it takes to read and show the queue counts as a gap;
// the longest gap from the first entry's start to the next one's is given apart.
//
//   queue_stall [ENTRIES]
#include "download/download_queue.h"
#include "settings/app_settings.h"
#include "window/main_window.h"

#include "offscreen_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void writeFile(const QString& path, const QByteArray& text, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

}  // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 2000;
    OffscreenWindowBench bench(argc, argv);
    QApplication& app = bench.app;
    const ProgramFolder& folder = bench.folder;

    QByteArray queue = "kovinta queue 1\n";
    for (int i = 0; i < entries; ++i) {
        queue += "waiting\thttp://video-1-12.rutube.ru/vol3/movies/0f/b4/0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0-1.flv?e=1&n=" +
                 QByteArray::number(i) + '\t' + folder.dir.toUtf8() + "clip " + QByteArray::number(i) + ".flv\t\n";
    }
    writeFile(folder.dir + QStringLiteral("queue.txt"), queue);
    // wget's dot progress, 200 lines in two seconds, to the file it is told.
    const QString wget = folder.dir + QStringLiteral("wget");
    writeFile(wget,
              "#!/bin/sh\n"
              "while [ $# -gt 0 ]; do [ \"$1\" = -O ] && out=\"$2\"; shift; done\n"
              ": > \"$out\"\n"
              "echo 'Length: 104857600 (100M) [video/x-flv]'\n"
              "i=0; while [ $i -lt 200 ]; do\n"
              "  echo \"$((i * 512))K .......... .......... .......... .......... .......... $((i / 2))% 25.0M 2s\"\n"
              "  i=$((i + 1)); sleep 0.01\n"
              "done\n"
              "echo '102400K .......... .......... 100% 25.0M 0s'\n",
              true);

    std::unique_ptr<Tfrm_main> window;
    QElapsedTimer clock;
    qint64 last = -1;
    double longest = 0;
    double longestRunning = 0;  // from the first entry's start to the second's
    bool running = false;       // at the last tick
    int longGaps = 0;  // over 50 ms: a stall a user sees
    double making = 0;
    int ticks = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) {
            const double gap = double(now - last) / 1e6;
            longest = std::max(longest, gap);
            longGaps += gap > 50 ? 1 : 0;
            if (running)
                longestRunning = std::max(longestRunning, gap);
        }
        last = now;
        ++ticks;
        if (!window) {
            QElapsedTimer made;
            made.start();
            window = std::make_unique<Tfrm_main>(bench.windowOptions());
            AppSettings.wget_binary = wget;
            AppSettings.tries = 1;
            window->pgc->setCurrentWidget(window->ts_queue);
            window->show();
            making = made.nsecsElapsed() / 1e6;
            return;
        }
        auto* view = window->ts_queue->findChild<QAbstractItemView*>();
        QScrollBar* bar = view ? view->verticalScrollBar() : nullptr;
        if (bar && ticks == 100)
            bar->setValue(bar->maximum());
        if (bar && ticks == 200)
            bar->setValue(0);
        const QList<QueueEntry>& all = window->downloadQueue().entries();
        running = !all.isEmpty() && all.first().state != QueueState::Waiting;
        // Until the second entry is under way: the first one's end and the
        // next one's start are measured too.
        if ((all.size() > 1 && all.at(1).state == QueueState::Downloading) || clock.elapsed() > 60000)
            app.quit();
    });
    clock.start();
    tick.start();
    app.exec();
    const QList<QueueEntry>& all = window->downloadQueue().entries();
    const bool done = !all.isEmpty() && all.first().state == QueueState::Done;
    std::printf("entries=%d longest_stall_ms=%.1f while_running_ms=%.1f stalls_over_50ms=%d window_made_ms=%.1f "
                "ticks=%d first_entry=%s\n",
                entries, longest, longestRunning, longGaps, making, ticks, done ? "done" : "not done");
    window.reset();
    return done ? 0 : 1;
}
