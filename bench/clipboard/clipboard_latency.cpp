// From another program's copy to Kovinta acting on it, on a real X display with
// a tray host (started by run.py): the time until the link is in the link field,
// and with auto-download on (name detection off) until wget is started; then how
// often Kovinta wakes up while it sits idle in the tray.
//
//     clipboard_latency [--wayland] HOST:PORT FOLDER
//
// With --wayland the copies are made with wl-copy on the Wayland display of the
// environment (run.py starts a headless sway) and watched through the
// compositor's data control; the window itself stays on the platform of the
// environment, never focused on that display.
//
// HOST:PORT serves FOLDER over HTTP (run.py does, on 127.0.0.1) and plays the
// service's descriptor host: the driver writes a descriptor there for every
// link it copies, naming FOLDER's clip.flv.
#include "window/clipboard_wayland.h"
#include "core/run_state.h"
#include "settings/app_settings.h"
#include "window/kovinta_application.h"
#include "window/main_window.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kRuns = 20;
constexpr int kIdleSeconds = 30;

bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long statusField(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().toLong();
    return -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the timer events the GUI thread handles.
class TimerCounter final : public QObject {
public:
    int count = 0;
    QStringList receivers;  // the class of each timer's owner

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            ++count;
            receivers << QString::fromLatin1(watched->metaObject()->className());
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const bool wayland = argc > 1 && qstrcmp(argv[1], "--wayland") == 0;
    if (argc < 3 + int(wayland)) {
        std::fprintf(stderr, "usage: clipboard_latency [--wayland] HOST:PORT FOLDER\n");
        return 2;
    }
    const QString host = QString::fromLocal8Bit(argv[1 + int(wayland)]);
    const QString served = QString::fromLocal8Bit(argv[2 + int(wayland)]);
    const char* copier = wayland ? "wl-copy" : "xclip";
    DesktopPeers desktop;
    if (wayland) {
        auto clipboard = std::make_shared<WaylandClipboard>();
        if (clipboard->availability() != WaylandClipboard::Availability::Ready) {
            std::fprintf(stderr, "no Wayland display with data control\n");
            return 1;
        }
        desktop.clipboard = clipboard;
    }
    KovintaApplication app(argc, argv);
    QTemporaryDir work;
    ProgramFolder folder;
    folder.dir = work.path() + QStringLiteral("/program/");
    folder.saveDir = work.path() + QStringLiteral("/save/");
    QDir().mkpath(folder.dir);
    QDir().mkpath(folder.saveDir);
    QFile ini(folder.dir + QStringLiteral("kovinta.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(
        "[Main]\nsniff rutube links=1\nauto start downloading=1\nauto name detection=0\n"
        "[Service]\ndescriptor host=" +
        host.toUtf8() + "\n");
    ini.close();

    auto window = std::make_unique<Tfrm_main>(
        Tfrm_main::Options{folder, work.path() + QStringLiteral("/key"), true, std::move(desktop)});
    QElapsedTimer clock;
    qint64 wgetStarted = -1;
    // The request as the auto-download makes it: the descriptor is fetched
    // off the window's thread, and wget is started when it has come.
    QObject::connect(window.get(), &Tfrm_main::resolutionEnded, window.get(), [&](bool started) {
        if (started)
            wgetStarted = clock.nsecsElapsed();
    });
    qint64 linkShown = -1;
    QObject::connect(window->edt_ads, &QLineEdit::textChanged, window.get(), [&] { linkShown = clock.nsecsElapsed(); });
    window->Show_at_start();
    spinUntil([&] { return false; }, 1000);  // settle: the tray icon docks

    std::vector<double> toField;
    std::vector<double> toWget;
    for (int run = 0; run < kRuns; ++run) {
        const QString link =
            QStringLiteral("http://rutube.ru/tracks/%1.html?v=%2")
                .arg(1000 + run)
                .arg(QStringLiteral("0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9").append(QString::number(10 + run)));
        const QString id = link.section(QLatin1Char('='), -1);
        QFile descriptor(served + QLatin1Char('/') + id + QStringLiteral(".xml"));
        descriptor.open(QIODevice::WriteOnly);
        descriptor.write("<?xml version=\"1.0\"?>\n<track><stream><![CDATA[http://" + host.toUtf8() +
                         "/clip.flv]]></stream></track>\n");
        descriptor.close();
        linkShown = wgetStarted = -1;
        QProcess copy;  // xclip or wl-copy, as another program
        clock.start();
        if (wayland)
            copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground")});
        else
            copy.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                 QStringLiteral("-quiet"), QStringLiteral("-i")});
        copy.write(link.toUtf8());
        copy.closeWriteChannel();
        if (!spinUntil([&] { return wgetStarted >= 0; }) || window->edt_ads->text() != link) {
            std::fprintf(stderr, "run %d: the link or the download did not come\n", run);
            return 1;
        }
        toField.push_back(linkShown / 1e6);
        toWget.push_back(wgetStarted / 1e6);
        spinUntil([&] { return !window->Download_busy(); }, 60000);
        copy.terminate();
        copy.waitForFinished(5000);
    }
    std::printf("%s to link in field:  median %.1f ms (min %.1f, max %.1f, %d runs)\n", copier, median(toField),
                *std::min_element(toField.begin(), toField.end()), *std::max_element(toField.begin(), toField.end()),
                kRuns);
    std::printf("%s to wget started:   median %.1f ms (min %.1f, max %.1f)\n", copier, median(toWget),
                *std::min_element(toWget.begin(), toWget.end()), *std::max_element(toWget.begin(), toWget.end()));

    // Idle in the tray: nothing should wake the GUI thread. A plain thread ends
    // the wait, so the measurement sets no timer of its own. The completion
    // balloon of the last download closes itself after ten seconds: waited out.
    if (window->isVisible())
        window->ShowHide();
    spinUntil([&] { return false; }, 12000);
    TimerCounter timers;
    app.installEventFilter(&timers);
    const long switchesBefore = statusField("voluntary_ctxt_switches:");
    const double cpuBefore = cpuSeconds();
    bool idleOver = false;
    std::unique_ptr<QThread> sleeper(QThread::create([&app, &idleOver] {
        QThread::sleep(kIdleSeconds);
        QMetaObject::invokeMethod(
            &app, [&idleOver] { idleOver = true; }, Qt::QueuedConnection);
    }));
    sleeper->start();
    while (!idleOver)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const long switches = statusField("voluntary_ctxt_switches:") - switchesBefore;
    const double cpu = cpuSeconds() - cpuBefore;
    sleeper->wait();
    app.removeEventFilter(&timers);
    std::printf("idle in the tray, %d s: %d timer events%s, %ld wake-ups of the GUI thread, %.1f ms CPU\n",
                kIdleSeconds, timers.count,
                timers.receivers.isEmpty()
                    ? ""
                    : (QStringLiteral(" (") + timers.receivers.join(QStringLiteral(", ")) + QStringLiteral(")"))
                          .toUtf8()
                          .constData(),
                switches, cpu * 1000);
    window.reset();
    return 0;
}
