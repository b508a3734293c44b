// Runs one download through Kovinta's own engine: the window's handlers and the
// real process runner, on the offscreen platform. Prints the wall time from the
// start of the download to its end, Kovinta's own CPU time in that span (the
// tool's is not counted: it is a child) and the number of output lines handled.
//
//   engine_download http URL FILE      wget fetches URL into FILE
//   engine_download lines PROGRAM      PROGRAM stands in for rtmpdump and prints
//                                      progress lines; the lines are timed
#include "core/link_patterns.h"
#include "core/run_state.h"
#include "download/download_engine.h"
#include "download/process_runner.h"
#include "settings/app_settings.h"
#include "window/main_window.h"

#include "offscreen_window.h"

#include <QElapsedTimer>
#include <QProgressBar>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "http") == 0 && argc != 4)) {
        std::fprintf(stderr, "usage: engine_download http URL FILE | lines PROGRAM\n");
        return 2;
    }
    OffscreenWindowBench bench(argc, argv);
    QApplication& app = bench.app;
    const ProgramFolder& folder = bench.folder;
    Tfrm_main window(bench.windowOptions());
    window.setToolErrorsToStderr(true);
    AppSettings.tries = 1;
    AppSettings.timeout = 60;
    AppSettings.debug_mode = false;

    long lines = 0;
    QObject::connect(window.doscom, &ProcessRunner::newLine, &app, [&lines] { ++lines; });
    int exitCode = -1;
    QObject::connect(window.doscom, &ProcessRunner::terminated, &app, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::quit();
    });

    const bool http = std::strcmp(argv[1], "http") == 0;
    window.Set_busy_buttons(true);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    if (http) {
        AppSettings.wget_binary = QStringLiteral("wget");
        window.engine->downloadHttp(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), AppSettings);
    } else {
        AppSettings.rtmpdump_binary = QString::fromLocal8Bit(argv[2]);
        window.engine->downloadRtmp(QStringLiteral("rtmp://video-1-2.rutube.ru/rutube_vod_5/mp4:a/b/abc123.mp4?e=1"),
                                    folder.dir + QStringLiteral("lines"),
                                    window.LinkPatternTable->expressionOf(kKindRtmpLink), AppSettings);
    }
    app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("wall_s=%.6f cpu_s=%.6f lines=%ld exit=%d gauge=%d\n", seconds, cpu, lines, exitCode,
                window.gprg->value());
    return exitCode == 0 ? 0 : 1;
}
