// The window's event loop while many links join the queue: the longest gap
// between the ticks of a 5 ms timer while N links (500 by default) are added,
// and how long adding them took in all. The first link runs with a stand-in
// wget that only sleeps, so the others wait in the queue; the Queue page is
// shown. Two ways of adding them:
//
//   one-by-one  each link through the Download button's queue path, one per
//               tick of the timer, as a user copying them one after another
//               gives them (every link rewrites queue.txt and changes the table)
//   box         all of them through the "Add links" box: its text set, then OK
//
// Each way runs RUNS times (5 by default), each in a fresh program folder in
// $TMPDIR; every run is printed and the median of the runs last.
//
//   add_links_stall one-by-one|box [LINKS] [RUNS]
#include "settings/app_settings.h"
#include "window/main_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Run {
    double longestGapMs = 0;
    double totalMs = 0;  // in the calls that add them, all together
    int tableChanges = 0;  // rows inserted or the table reset
    bool allAdded = false;
};

QString link(int n)
{
    return QStringLiteral("http://video-1-12.rutube.ru/vol3/movies/0f/b4/0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0-1.flv?e=1&n=") +
           QString::number(n);
}

Run measure(QApplication& app, bool box, int links)
{
    QTemporaryDir home;
    ProgramFolder folder;
    folder.dir = home.path() + QLatin1Char('/');
    folder.saveDir = folder.dir;
    const QString wget = folder.dir + QStringLiteral("wget");
    QFile tool(wget);
    if (!tool.open(QIODevice::WriteOnly) || tool.write("#!/bin/sh\nexec sleep 60\n") < 0)
        std::abort();
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);

    auto window = std::make_unique<Tfrm_main>(Tfrm_main::Options{folder, home.path() + QStringLiteral("/key")});
    AppSettings.wget_binary = wget;
    AppSettings.queue_links = true;
    AppSettings.auto_name_detection = false;
    window->pgc->setCurrentWidget(window->ts_queue);
    window->show();
    window->edt_savename->setEditText(folder.dir);

    Run run;
    QAbstractItemModel* model = window->tbl_queue->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &app, [&run] { ++run.tableChanges; });
    QObject::connect(model, &QAbstractItemModel::modelReset, &app, [&run] { ++run.tableChanges; });

    QString text;
    for (int n = 0; n < links; ++n)
        text += link(n) + QLatin1Char('\n');

    QElapsedTimer clock;
    QElapsedTimer adding;  // valid once the links come
    qint64 last = -1;
    int ticks = 0;
    int next = 0;  // one-by-one: the next link
    const int settle = 20;  // ticks before the links come: the window laid out and idle
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0 && ticks > settle && adding.isValid())
            run.longestGapMs = std::max(run.longestGapMs, double(now - last) / 1e6);
        last = now;
        ++ticks;
        if (ticks == settle) {
            adding.start();
            if (box) {
                window->btn_queue_add->click();
                auto* dialog = window->findChild<QDialog*>(QStringLiteral("dlg_add_links"));
                dialog->findChild<QPlainTextEdit*>(QStringLiteral("mmo_add_links"))->setPlainText(text);
            }
            return;
        }
        if (ticks < settle)
            return;
        QElapsedTimer call;
        call.start();
        if (box && ticks == settle + 1) {
            auto* dialog = window->findChild<QDialog*>(QStringLiteral("dlg_add_links"));
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("btns_add_links"))
                ->button(QDialogButtonBox::Ok)
                ->click();
            run.totalMs += call.nsecsElapsed() / 1e6;
        } else if (!box && next < links) {
            window->Download_or_queue(link(next++), folder.dir);
            run.totalMs += call.nsecsElapsed() / 1e6;
        }
        if (window->downloadQueue().count() >= links)
            run.allAdded = true;
        // A few more ticks after the last link: what it set off is measured too.
        if ((run.allAdded && ticks > settle + 2 + (box ? 1 : links)) || clock.elapsed() > 120000)
            app.quit();
    });
    clock.start();
    tick.start();
    app.exec();
    window->Stop_download();
    window.reset();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "box") != 0 && std::strcmp(argv[1], "one-by-one") != 0)) {
        std::fprintf(stderr, "usage: add_links_stall one-by-one|box [LINKS] [RUNS]\n");
        return 2;
    }
    const bool box = std::strcmp(argv[1], "box") == 0;
    const int links = argc > 2 ? std::atoi(argv[2]) : 500;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> gaps;
    std::vector<double> totals;
    bool allAdded = true;
    for (int i = 0; i < runs; ++i) {
        const Run run = measure(app, box, links);
        std::printf("run %d: longest_stall_ms=%.1f total_ms=%.1f table_changes=%d added=%s\n", i + 1,
                    run.longestGapMs, run.totalMs, run.tableChanges, run.allAdded ? "all" : "not all");
        gaps.push_back(run.longestGapMs);
        totals.push_back(run.totalMs);
        allAdded = allAdded && run.allAdded;
    }
    std::printf("%s links=%d runs=%d median_longest_stall_ms=%.1f median_total_ms=%.1f\n", argv[1], links, runs,
                median(gaps), median(totals));
    return allAdded ? 0 : 1;
}
