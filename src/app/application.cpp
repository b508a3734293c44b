#include "app/application.h"

#include "app/command_line.h"
#include "app/headless_download.h"
#include "app/signal_quit.h"
#include "core/version.h"
#include "shell/kovinta_application.h"
#include "shell/main_window.h"

#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

int runKovinta(int argc, char** argv, const std::function<void()>& onEventLoopIdle)
{
    const QStringList arguments = argumentsOf(argc, argv);
    const CommandLine command = parseCommandLine(arguments);
    switch (command.mode) {
    case CommandLine::Mode::Help:
        print(stdout, usageText());
        return 0;
    case CommandLine::Mode::Version:
        print(stdout, QStringLiteral("Kovinta " KOVINTA_VERSION "\n"));
        return 0;
    case CommandLine::Mode::Error:
        print(stderr, QStringLiteral("kovinta: ") + command.error + QStringLiteral("\n") + usageText());
        return 2;
    case CommandLine::Mode::Download:
        captureQuitSignals();
        return runHeadlessDownload(argc, argv, command);
    case CommandLine::Mode::Window:
        captureQuitSignals();
        break;
    }

    if (!command.ignored.isEmpty())
        print(stderr, QStringLiteral("kovinta: ignored: ") + command.ignored.join(QLatin1Char(' ')) + QStringLiteral("\n"));

    if (!displayAvailable(arguments)) {
        print(stderr, QStringLiteral("kovinta: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it in a "
                                     "desktop session, or use the headless mode: kovinta --download LINK\n"));
        return 2;
    }

    KovintaApplication app(argc, argv);
    auto window = std::make_unique<Tfrm_main>(
        Tfrm_main::Options{ProgramFolder::locate(QCoreApplication::applicationDirPath()), {}, command.startHidden});
    Tfrm_main* frm_main = window.get();
    app.setExceptionHandler([frm_main](const QString& message) { frm_main->app_events1Exception(message); });

    // A signal ends the program the way the tray menu's "Exit" does.
    SignalQuit signalQuit([frm_main](int) { frm_main->Exit1Click(); });
    // A desktop logout may end the process before the event loop returns: save now.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, frm_main,
                     [frm_main](QSessionManager&) { frm_main->Save_all_settings(); });

    frm_main->Show_at_start();
    if (onEventLoopIdle)
        QTimer::singleShot(0, &app, onEventLoopIdle);

    const int status = app.exec();
    window.reset();  // shutdown: the settings are saved here
    return status;
}
