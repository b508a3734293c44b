// Saves one HLS stream through Kovinta's own engine: the window's handlers, the
// segment downloader (its parallel connections and the ffmpeg join), on the
// offscreen platform. Prints the wall time from the start of the download to its
// end and Kovinta's own CPU time in that span (ffmpeg's is not counted: it is a
// child).
//
//   hls_download PLAYLIST FILE SECONDS [CONNECTIONS [STOP_PERCENT]]
//
// STOP_PERCENT: presses Stop once the gauge reaches it (a resumable stop).
#include "download/download_engine.h"
#include "download/hls_downloader.h"
#include "download/process_runner.h"
#include "settings/app_settings.h"
#include "window/main_window.h"

#include "offscreen_window.h"

#include <QElapsedTimer>
#include <QProgressBar>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: hls_download PLAYLIST FILE SECONDS [CONNECTIONS [STOP_PERCENT]]\n");
        return 2;
    }
    OffscreenWindowBench bench(argc, argv);
    QApplication& app = bench.app;
    Tfrm_main window(bench.windowOptions());
    window.setToolErrorsToStderr(true);
    AppSettings.timeout = 60;
    AppSettings.tries = 3;
    AppSettings.debug_mode = false;
    AppSettings.proxy_using = false;
    AppSettings.ffmpeg_binary = QStringLiteral("ffmpeg");
    AppSettings.hls_connections = static_cast<std::uint8_t>(argc > 4 ? std::atoi(argv[4]) : 4);
    const int stopPercent = argc > 5 ? std::atoi(argv[5]) : 0;

    long lines = 0;
    QObject::connect(window.doscom, &ProcessRunner::newLine, &app, [&lines] { ++lines; });
    int exitCode = -1;
    const auto ended = [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::quit();
    };
    // A live stream ends through the process runner, a video on demand through the downloader.
    QObject::connect(window.doscom, &ProcessRunner::terminated, &app, ended);
    QObject::connect(window.hls_fetch, &HlsDownloader::finished, &app, ended);
    if (stopPercent > 0)
        QObject::connect(window.gprg, &QProgressBar::valueChanged, &app, [&window, stopPercent](int value) {
            if (value >= stopPercent && window.hls_fetch->isRunning())
                window.Stop_download();
        });

    window.Set_busy_buttons(true);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    window.engine->downloadHls(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), std::atof(argv[3]), AppSettings);
    app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("wall_s=%.6f cpu_s=%.6f lines=%ld exit=%d\n", seconds, cpu, lines, exitCode);
    const bool stoppedAsAsked = stopPercent > 0 && exitCode == ProcessRunner::StoppedExitCode;
    return exitCode == 0 || stoppedAsAsked ? 0 : 1;
}
