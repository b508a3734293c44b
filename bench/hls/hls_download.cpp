// Saves one HLS stream through Kovinta's own engine: the window's handlers, the
// real ffmpeg command line and process runner, on the offscreen platform.
// Prints the wall time from the start of the download to its end and Kovinta's
// own CPU time in that span (ffmpeg's is not counted: it is a child).
//
//   hls_download PLAYLIST FILE SECONDS
#include "download/process_runner.h"
#include "settings/app_settings.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: hls_download PLAYLIST FILE SECONDS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    ProgramFolder folder;
    folder.dir = home.path() + QLatin1Char('/');
    folder.saveDir = folder.dir;
    Tfrm_main window(Tfrm_main::Options{folder, home.path() + QStringLiteral("/key")});
    window.setToolErrorsToStderr(true);
    AppSettings.timeout = 60;
    AppSettings.debug_mode = false;
    AppSettings.proxy_using = false;
    AppSettings.ffmpeg_binary = QStringLiteral("ffmpeg");

    long lines = 0;
    QObject::connect(window.doscom, &ProcessRunner::newLine, &app, [&lines] { ++lines; });
    int exitCode = -1;
    QObject::connect(window.doscom, &ProcessRunner::terminated, &app, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::quit();
    });

    window.Set_busy_buttons(true);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    window.Hls_download(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), std::atof(argv[3]));
    app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("wall_s=%.6f cpu_s=%.6f lines=%ld exit=%d\n", seconds, cpu, lines, exitCode);
    return exitCode == 0 ? 0 : 1;
}
