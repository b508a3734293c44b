#include "app/application.h"

#include "app/clipboard_choice.h"
#include "app/command_line.h"
#include "app/headless_download.h"
#include "app/signal_quit.h"
#include "app/single_instance.h"
#include "core/clipboard_none.h"
#include "window/clipboard_shell.h"
#include "window/clipboard_wayland.h"
#include "core/version.h"
#include "window/kovinta_application.h"
#include "window/main_window.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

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

WaylandClipboardState stateOf(const WaylandClipboard& clipboard)
{
    switch (clipboard.availability()) {
    case WaylandClipboard::Availability::Ready:
        return WaylandClipboardState::Ready;
    case WaylandClipboard::Availability::NoDataControl:
        return WaylandClipboardState::NoDataControl;
    case WaylandClipboard::Availability::NoConnection:
        break;
    }
    return WaylandClipboardState::NoConnection;
}

// The clipboard the window watches, chosen before the application exists: the
// platform Qt starts on may have to change. Empty: Qt's own.
struct ClipboardStart {
    std::shared_ptr<ClipboardWatch> watch;
    std::optional<Msg> note;
    ClipboardChoice choice;
    QStringList noteArguments = {};
};

ClipboardStart prepareClipboard(const QStringList& arguments)
{
    const DisplaySession session = DisplaySession::fromEnvironment(arguments);
    if (!session.wayland)
        return {};
    auto wayland = std::make_shared<WaylandClipboard>();
    const ClipboardChoice choice = chooseClipboard(session, stateOf(*wayland));
    if (choice.runOnXcb)
        qputenv("QT_QPA_PLATFORM", kXcbOrWayland);
    switch (choice.source) {
    case ClipboardSource::DataControl:
        return {wayland, choice.note, choice};
    case ClipboardSource::Unwatched:
        return {std::make_shared<UnwatchedClipboard>(), choice.note, choice};
    case ClipboardSource::Qt:
        break;
    }
    return {nullptr, choice.note, choice};
}

// A session bus to ask, without letting the bus library start one of its own
// (it would, for a DISPLAY, when no address is known).
bool sessionBusKnown()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
           (!runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus"))));
}

// On GNOME, Kovinta's shell extension reports the copies where it answers;
// else the note says how to enable it.
void takeShellExtension(ClipboardStart& clipboard)
{
    if (!sessionBusKnown())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ShellState shell;
    shell.shellOnBus = ShellClipboard::shellOnBus(bus);
    if (shell.shellOnBus) {
        shell.extensionVersion = ShellClipboard::extensionVersion(bus);
        shell.shellVersion = ShellClipboard::shellVersion(bus);
    }
    const ShellChoice choice = chooseShellClipboard(clipboard.choice, shell);
    if (choice.useExtension) {
        auto watch = std::make_shared<ShellClipboard>(bus);
        // Another Kovinta (from another folder) has the name: this one goes on as before.
        if (!watch->claim())
            return;
        clipboard.watch = std::move(watch);
    }
    if (choice.note) {
        clipboard.note = choice.note;
        clipboard.noteArguments = choice.noteArguments;
    }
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


    if (!displayAvailable(arguments)) {
        print(stderr, QStringLiteral("kovinta: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it in a "
                                     "desktop session, or use the headless mode: kovinta --download LINK\n"));
        return 2;
    }

    ClipboardStart clipboard = prepareClipboard(arguments);
    KovintaApplication app(argc, argv);
    ProgramFolder folder = ProgramFolder::locate(QCoreApplication::applicationDirPath());
    // One program per user and program folder: a second start hands over to
    // the running one (a plain start shows its window) and ends.
    SingleInstance instance(SingleInstance::socketPath(folder.dir));
    // Links among the arguments go along: the running program queues them.
    const SingleInstance::Start start = instance.start(handOverRequest(command.startHidden, command.ignored));
    if (start == SingleInstance::Start::Failed) {
        print(stderr, QStringLiteral("kovinta: ") + instance.error() + QStringLiteral("\n"));
        return 1;
    }
    if (start == SingleInstance::Start::HandedOver) {
        // Where the links went, or that they went at all.
        QString answer = QString::fromUtf8(instance.answer()).section(QLatin1Char('\n'), 0, 0);
        answer.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (!answer.isEmpty())
            print(stdout, answer + QLatin1Char('\n'));
        else if (!command.ignored.isEmpty())
            print(stdout, QStringLiteral("kovinta: handed to the running program\n"));
        return 0;
    }
    takeShellExtension(clipboard);
    DesktopPeers desktop;
    desktop.clipboard = std::move(clipboard.watch);
    auto window = std::make_unique<Tfrm_main>(
        Tfrm_main::Options{std::move(folder), {}, command.startHidden, std::move(desktop)});
    Tfrm_main* frm_main = window.get();
    instance.setAnswerer([frm_main](const QByteArray& request) {
        const HandOver handOver = parseHandOverRequest(request);
        if (handOver.show)
            frm_main->Show_on_request();
        return handOverAnswer(frm_main->Take_links(handOver.links));
    });
    // The first start takes its links too; what is no link is said once.
    const QStringList ignored = frm_main->Take_links(command.ignored).ignored;
    if (!ignored.isEmpty())
        print(stderr, QStringLiteral("kovinta: ignored: ") + ignored.join(QLatin1Char(' ')) + QStringLiteral("\n"));
    // Also on the standard error: why copies go unseen is the first thing to
    // check for someone who started the program from a terminal.
    if (clipboard.note) {
        QString note = frm_main->Text(*clipboard.note);
        for (const QString& argument : std::as_const(clipboard.noteArguments))
            note = note.arg(argument);
        frm_main->Log(note);
        print(stderr, QStringLiteral("kovinta: ") + note + QStringLiteral("\n"));
    }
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
