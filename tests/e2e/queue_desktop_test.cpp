// The download queue and one program per user with the kovinta executable on a
// real X display: each test has its own Xvfb, its own portable copy of the
// program (settings, queue file and downloads in one folder) and its own
// XDG_RUNTIME_DIR; links are copied with xclip, descriptors and track pages come
// from the fake service, the media from nginx through the real wget, all on
// 127.0.0.1. Skipped, with the reason, where a tool is missing.
#include "child_process.h"
#include "kovinta_process.h"
#include "qstring_printing.h"
#include "random_bytes.h"
#include "service_world.h"
#include "test_environment.h"
#include "wait_until.h"
#include "x_session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// One line of queue.txt as the test reads it: state, link, file.
struct QueueLine {
    QString state;
    QString link;
    QString file;
};

// A process of the system as /proc tells it.
struct ProcessInfo {
    qint64 pid = 0;
    QString command;
    char state = '?';
};

ProcessInfo processInfo(qint64 pid)
{
    // "PID (COMM) STATE PPID ...": the command may hold spaces and parentheses.
    const QByteArray stat = test_env::readFile(u"/proc/%1/stat"_s.arg(pid));
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= stat.size())
        return {};
    return {pid, QString::fromUtf8(stat.mid(open + 1, close - open - 1)), stat.at(close + 2)};
}

qint64 parentOf(qint64 pid)
{
    const QByteArray stat = test_env::readFile(u"/proc/%1/stat"_s.arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? 0 : stat.mid(close + 2).split(' ').value(1).toLongLong();
}

// The living (not zombie) children of `pid`.
QList<ProcessInfo> childrenOf(qint64 pid)
{
    QList<ProcessInfo> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number || parentOf(child) != pid)
            continue;
        const ProcessInfo info = processInfo(child);
        if (info.pid != 0 && info.state != 'Z')
            children << info;
    }
    return children;
}

qint64 wgetChildOf(qint64 pid)
{
    for (const ProcessInfo& child : childrenOf(pid))
        if (child.command == u"wget"_s)
            return child.pid;
    return 0;
}

bool processGone(qint64 pid)
{
    const ProcessInfo info = processInfo(pid);
    return info.pid == 0 || info.state == 'Z';
}

bool isMainWindowName(const QString& name)
{
    return name.startsWith(u"Kovinta 0.1.9b"_s);
}

class QueueDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HTTP media only: no RTMP, so neither rtmpdump nor ffmpeg's test video.
        const QString wgetMissing = peers::findProgram(u"wget"_s).isEmpty()
                                        ? u"wget is needed (Debian package wget)"_s
                                        : QString();
        for (const QString& reason :
             {XSession::missingReason(), FakeService::missingReason(), peers::Nginx::missingReason(), wgetMissing})
            if (!reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(x.startServer()) << "Xvfb did not start";
        ASSERT_TRUE(world.start()) << world.error().toStdString();
        root = test_env::freshDir(u"queue-desktop"_s);
        runtimeDir = root + u"/runtime"_s;
        ASSERT_TRUE(QDir().mkpath(runtimeDir));
        ::chmod(QFile::encodeName(runtimeDir).constData(), 0700);
        // A portable copy: the settings beside the executable make its folder
        // the program folder and the default save folder.
        folder = KovintaProcess::copyInto(root + u"/kovinta"_s);
        ASSERT_FALSE(folder.isEmpty());
        test_env::writeFile(folder + u"regexp.txt"_s, world.patternFile());
    }

    void TearDown() override
    {
        for (auto& process : started)
            child_process::stop(*process, 20000);
        started.clear();
        world.stop();
        x.stop();
    }

    // kovinta.ini with `main` as its [Main] settings and the fake service's.
    void writeSettings(const QByteArray& main)
    {
        test_env::writeFile(folder + u"kovinta.ini"_s, "[Main]\n" + main + "tries=1\ntimeout=20\n" +
                                                           world.serviceSection() + "[Other]\nget name timeout=10\n");
    }

    // The program (window mode, xcb) on the test's display, in the program folder.
    QProcess& startKovinta(const QStringList& arguments, std::function<void()> inChild = {})
    {
        auto process = std::make_unique<QProcess>();
        if (inChild)
            process->setChildProcessModifier(std::move(inChild));
        QProcessEnvironment env = KovintaProcess::environment(root, false);
        env.insert(u"DISPLAY"_s, x.display());
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir);
        env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(folder + u"kovinta"_s, arguments);
        process->waitForStarted(20000);
        started.push_back(std::move(process));
        return *started.back();
    }

    // A track: its page titled `title` and descriptor at the fake service, its
    // media at nginx (below /slow/ when `slow`). Returns the track page link.
    QString putTrack(int n, const QString& title, const QByteArray& media, bool slow)
    {
        const QString id = ServiceWorld::trackId(n);
        world.putHttpMedia(id, media);
        world.putDescriptor(id, world.httpLink(id, slow));
        world.service().putTrackInfo(id, title);
        return world.trackPageLink(id);
    }

    QList<QueueLine> queueLines() const
    {
        QList<QueueLine> lines;
        const QList<QByteArray> text = test_env::readFile(folder + u"queue.txt"_s).split('\n');
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QStringList fields = QString::fromUtf8(text.at(i)).split(u'\t');
            if (fields.size() >= 3)
                lines.append({fields.at(0), fields.at(1), fields.at(2)});
        }
        return lines;
    }
    QStringList queueStates() const
    {
        QStringList states;
        for (const QueueLine& line : queueLines())
            states << line.state;
        return states;
    }
    QString queueDump() const { return QString::fromUtf8(test_env::readFile(folder + u"queue.txt"_s)); }

    // The downloads in the program folder, by name.
    QStringList mediaFiles() const { return QDir(folder).entryList({u"*.flv"_s}, QDir::Files, QDir::Name); }

    // The lines of nginx's access log for requests of `path`.
    QStringList accessLines(const QString& path) const
    {
        QStringList found;
        const QString log = QString::fromUtf8(test_env::readFile(world.dir().file(u"nginx-access.log"_s)));
        for (const QString& line : log.split(u'\n'))
            if (line.contains(path))
                found << line;
        return found;
    }

    QStringList mainWindows(qint64 pid) const
    {
        QStringList found;
        for (const QString& window : x.viewableWindows(pid))
            if (isMainWindowName(x.windowName(window)))
                found << window;
        return found;
    }
    // The program's main window is on the display; else, why not.
    ::testing::AssertionResult windowShown(QProcess& kovinta) const
    {
        const bool shown = waitUntil([&] {
            return kovinta.state() == QProcess::NotRunning || !mainWindows(kovinta.processId()).isEmpty();
        });
        if (shown && kovinta.state() == QProcess::Running)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no window on " << x.display().toStdString() << ": "
                                             << kovinta.readAll().toStdString();
    }
    QStringList iconWindows(qint64 pid) const
    {
        QStringList found;
        for (const QString& window : x.viewableWindows(pid)) {
            const QList<int> g = x.windowGeometry(window);
            if (!isMainWindowName(x.windowName(window)) && !g.isEmpty() && g[2] <= 64 && g[3] <= 64)
                found << window;
        }
        return found;
    }

    // The window's log as its pane's menu saves it ("Save log", "File"):
    // log.txt in the program folder. A right click on the pane opens the menu,
    // which is then gone through by keyboard (it holds the keyboard while open).
    QString savedLog(qint64 pid, const QString& window) const
    {
        const QList<int> g = x.windowGeometry(window);
        if (g.isEmpty())
            return {};
        const QStringList before = x.viewableWindows(pid);
        // The log fills the window's lower part, above the status bar.
        const int px = g[0] + g[2] / 2;
        const int py = g[1] + g[3] - 50;
        x.run(u"xdotool"_s, {u"mousemove"_s, QString::number(px), QString::number(py), u"click"_s, u"3"_s});
        if (!waitUntil([&] { return x.viewableWindows(pid).size() > before.size(); }))
            return {};
        x.run(u"xdotool"_s, {u"key"_s, u"--delay"_s, u"100"_s, u"Down"_s, u"Right"_s, u"Down"_s, u"Return"_s});
        const QString path = folder + u"log.txt"_s;
        if (!waitUntil([&] { return QFile::exists(path); }))
            return {};
        return QString::fromUtf8(test_env::readFile(path));
    }

    // The window's log as its pane's menu copies it ("Save log", "Clipboard"),
    // read back from the CLIPBOARD selection: for a program that cannot write
    // log.txt.
    QString copiedLog(qint64 pid, const QString& window) const
    {
        const QList<int> g = x.windowGeometry(window);
        if (g.isEmpty())
            return {};
        const QStringList before = x.viewableWindows(pid);
        x.run(u"xdotool"_s, {u"mousemove"_s, QString::number(g[0] + g[2] / 2), QString::number(g[1] + g[3] - 50),
                             u"click"_s, u"3"_s});
        if (!waitUntil([&] { return x.viewableWindows(pid).size() > before.size(); }))
            return {};
        x.run(u"xdotool"_s, {u"key"_s, u"--delay"_s, u"100"_s, u"Down"_s, u"Right"_s, u"Return"_s});
        QString copied;
        waitUntil([&] {
            copied = x.run(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s});
            return !copied.isEmpty();
        });
        return copied;
    }

    XSession x;
    ServiceWorld world;
    QString root;
    QString runtimeDir;
    QString folder;
    std::vector<std::unique_ptr<QProcess>> started;
};

const QByteArray kAutoDownload = "sniff rutube links=1\nauto name detection=1\nauto start downloading=1\n"
                                 "queue links=1\n";

// At nginx's rate below /slow/ (512 KiB a second) this takes some sixteen
// seconds: the other links arrive while it runs, even on a busy machine.
constexpr qsizetype kSlowSize = 8 * 1024 * 1024;
constexpr qsizetype kQuickSize = 300 * 1024;

}  // namespace

TEST_F(QueueDesktop, LinksCopiedWhileADownloadRunsAreQueuedAndAllLandInFull)
{
    writeSettings(kAutoDownload);
    const QByteArray first = randomBytes(kSlowSize, 1);
    const QByteArray second = randomBytes(kQuickSize, 2);
    const QByteArray third = randomBytes(kQuickSize + 1, 3);
    const QString link1 = putTrack(1, u"First track"_s, first, true);
    const QString link2 = putTrack(2, u"Second track"_s, second, false);
    const QString link3 = putTrack(3, u"Third track"_s, third, false);

    QProcess& kovinta = startKovinta({});
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM)) << kovinta.readAll().toStdString();
    ASSERT_TRUE(windowShown(kovinta));

    ASSERT_TRUE(x.copy(link1));
    ASSERT_TRUE(waitUntil([&] { return queueStates() == QStringList{u"downloading"_s}; }))
        << queueDump().toStdString() << kovinta.readAll().toStdString();
    // Half a second apart at least; the next copy replaces the clipboard's
    // owner, so it waits until the program has taken this one.
    QDeadlineTimer apart(500);
    ASSERT_TRUE(x.copy(link2));
    ASSERT_TRUE(waitUntil([&] { return queueLines().size() == 2; })) << queueDump().toStdString();
    QThread::msleep(static_cast<unsigned long>(apart.remainingTime()));
    ASSERT_TRUE(x.copy(link3));
    // The first still runs while both others wait for their turn.
    ASSERT_TRUE(waitUntil([&] {
        return queueStates() == QStringList{u"downloading"_s, u"waiting"_s, u"waiting"_s};
    })) << queueDump().toStdString();

    ASSERT_TRUE(waitUntil([&] { return queueStates() == QStringList(3, u"done"_s); }, 180000))
        << queueDump().toStdString() << kovinta.readAll().toStdString();
    const QList<QueueLine> lines = queueLines();
    EXPECT_EQ(lines.at(0).link, link1);
    EXPECT_EQ(lines.at(1).link, link2);
    EXPECT_EQ(lines.at(2).link, link3);
    EXPECT_EQ(mediaFiles(), (QStringList{u"First_track.flv"_s, u"Second_track.flv"_s, u"Third_track.flv"_s}));
    EXPECT_TRUE(test_env::readFile(folder + u"First_track.flv"_s) == first);
    EXPECT_TRUE(test_env::readFile(folder + u"Second_track.flv"_s) == second);
    EXPECT_TRUE(test_env::readFile(folder + u"Third_track.flv"_s) == third);
    EXPECT_EQ(kovinta.state(), QProcess::Running);
}

// Ten links copied half a second apart, each while the one before waits for
// its auto-download or runs: every one lands, in the order copied.
TEST_F(QueueDesktop, TenLinksCopiedHalfASecondApartAllLandInCopyOrder)
{
    writeSettings(kAutoDownload);
    QStringList links;
    QList<QByteArray> media;
    for (int n = 0; n < 10; ++n) {
        media << randomBytes(64 * 1024 + n, 20 + n);
        links << putTrack(20 + n, u"Clip %1"_s.arg(n), media.last(), false);
    }

    QProcess& kovinta = startKovinta({});
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM)) << kovinta.readAll().toStdString();
    ASSERT_TRUE(windowShown(kovinta));

    for (qsizetype n = 0; n < links.size(); ++n) {
        QDeadlineTimer apart(500);
        ASSERT_TRUE(x.copy(links.at(n)));
        // The next copy replaces the clipboard's owner: it waits until the
        // program has taken this one. The first is seen by its title lookup;
        // of the others, the link before is queued by then (a link is queued
        // at the latest when the next one is found).
        if (n == 0) {
            const QString page = u"trackinfo/"_s + ServiceWorld::trackId(20) + u".html"_s;
            ASSERT_TRUE(waitUntil([&] {
                return !world.service().requests().filter(page).isEmpty();
            })) << kovinta.readAll().toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return queueLines().size() >= n; })) << n << "\n" << queueDump().toStdString();
        QThread::msleep(static_cast<unsigned long>(apart.remainingTime()));
    }

    ASSERT_TRUE(waitUntil([&] { return queueStates() == QStringList(10, u"done"_s); }, 180000))
        << queueDump().toStdString() << kovinta.readAll().toStdString();
    const QList<QueueLine> lines = queueLines();
    for (qsizetype n = 0; n < links.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(lines.at(n).link, links.at(n));
        // Each entry wrote its own track, whatever name it was given.
        EXPECT_TRUE(test_env::readFile(lines.at(n).file) == media.at(n)) << lines.at(n).file.toStdString();
    }
    EXPECT_EQ(mediaFiles().size(), 10) << mediaFiles().join(u", "_s).toStdString();
    EXPECT_EQ(kovinta.state(), QProcess::Running);
}

TEST_F(QueueDesktop, AQueueCutOffBySigtermGoesOnAtTheNextStartAndTheFirstEntryInItsOwnFile)
{
    writeSettings(kAutoDownload);
    const QByteArray first = randomBytes(kSlowSize, 4);
    const QByteArray second = randomBytes(kQuickSize, 5);
    const QByteArray third = randomBytes(kQuickSize + 7, 6);
    const QString link1 = putTrack(4, u"Cut off"_s, first, true);
    const QString link2 = putTrack(5, u"Waited once"_s, second, false);
    const QString link3 = putTrack(6, u"Waited twice"_s, third, false);
    const QString firstFile = folder + u"Cut_off.flv"_s;
    const QString firstPartial = firstFile + u".part"_s;

    QProcess& kovinta = startKovinta({});
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM)) << kovinta.readAll().toStdString();
    ASSERT_TRUE(windowShown(kovinta));
    ASSERT_TRUE(x.copy(link1));
    ASSERT_TRUE(waitUntil([&] { return queueStates() == QStringList{u"downloading"_s}; })) << queueDump().toStdString();
    ASSERT_TRUE(x.copy(link2));
    ASSERT_TRUE(waitUntil([&] { return queueLines().size() == 2; })) << queueDump().toStdString();
    ASSERT_TRUE(x.copy(link3));
    ASSERT_TRUE(waitUntil([&] {
        return queueStates() == QStringList{u"downloading"_s, u"waiting"_s, u"waiting"_s};
    })) << queueDump().toStdString();

    // Ended part of the way through the first file.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(firstPartial).size() >= 256 * 1024; })) << queueDump().toStdString();
    const qint64 wget = wgetChildOf(kovinta.processId());
    ASSERT_NE(wget, 0);
    ::kill(static_cast<pid_t>(kovinta.processId()), SIGTERM);
    ASSERT_TRUE(kovinta.waitForFinished(30000));
    EXPECT_EQ(kovinta.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kovinta.exitCode(), 0) << kovinta.readAll().toStdString();
    // The tool went with the program, and the entry stays under way.
    ASSERT_TRUE(waitUntil([&] { return processGone(wget); })) << "wget " << wget << " outlived the program";
    // Cut off: only the partial, never a short file under the final name.
    const qint64 cutAt = QFileInfo(firstPartial).size();
    EXPECT_LT(cutAt, kSlowSize);
    EXPECT_FALSE(QFileInfo::exists(firstFile));
    EXPECT_EQ(queueStates(), (QStringList{u"downloading"_s, u"waiting"_s, u"waiting"_s})) << queueDump().toStdString();

    QProcess& again = startKovinta({});
    ASSERT_TRUE(waitUntil([&] { return queueStates() == QStringList(3, u"done"_s); }, 180000))
        << queueDump().toStdString() << again.readAll().toStdString();
    EXPECT_EQ(mediaFiles(), (QStringList{u"Cut_off.flv"_s, u"Waited_once.flv"_s, u"Waited_twice.flv"_s}));
    EXPECT_TRUE(test_env::readFile(firstFile) == first);
    EXPECT_TRUE(test_env::readFile(folder + u"Waited_once.flv"_s) == second);
    EXPECT_TRUE(test_env::readFile(folder + u"Waited_twice.flv"_s) == third);
    // Continued: nginx answered the second request with the rest of the file.
    const QStringList requests = accessLines(ServiceWorld::trackId(4) + u"-1.flv"_s);
    ASSERT_EQ(requests.size(), 2) << requests.join(u'\n').toStdString();
    EXPECT_TRUE(requests.at(1).contains(u"\" 206 "_s)) << requests.at(1).toStdString();
    EXPECT_TRUE(requests.at(1).contains(u" 206 %1 "_s.arg(kSlowSize - cutAt))) << requests.at(1).toStdString();
    EXPECT_EQ(again.state(), QProcess::Running);
}

TEST_F(QueueDesktop, ASecondStartHandsOverAndEndsWhileTheFirstStaysTheOnlyOne)
{
    writeSettings("sniff rutube links=1\n");
    ASSERT_TRUE(x.startTrayHost());
    QProcess& first = startKovinta({u"--tray"_s});
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(first.processId(), SIGTERM)) << first.readAll().toStdString();
    ASSERT_TRUE(waitUntil([&] { return iconWindows(first.processId()).size() == 1; }))
        << first.readAll().toStdString();
    ASSERT_TRUE(mainWindows(first.processId()).isEmpty());

    // --tray changes nothing; a plain start shows the running program's window.
    for (const QStringList& arguments : {QStringList{u"--tray"_s}, QStringList{}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        QProcess& second = startKovinta(arguments);
        ASSERT_TRUE(second.waitForFinished(20000)) << "a second program runs";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_EQ(iconWindows(first.processId()).size(), 1);
    }
    EXPECT_TRUE(waitUntil([&] { return mainWindows(first.processId()).size() == 1; }));
}

// A link handed over by a later start is named by its title as a copied one
// is, with the queue on and with it off, and the later start says where it went.
TEST_F(QueueDesktop, ALinkGivenToASecondStartIsDownloadedByTheFirstUnderItsTitle)
{
    const struct {
        QByteArray settings;
        int track;
        QString title;
        QString file;
        QByteArray said;
    } cases[] = {
        {"queue links=1\n", 7, u"Handed over"_s, u"Handed_over.flv"_s, "queued"},
        {"queue links=0\n", 8, u"Handed over again"_s, u"Handed_over_again.flv"_s, "downloading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        writeSettings("sniff rutube links=1\nauto name detection=1\n" + c.settings);
        QFile::remove(folder + u"queue.txt"_s);
        const QByteArray media = randomBytes(2 * 1024 * 1024, c.track);
        const QString link = putTrack(c.track, c.title, media, true);

        QProcess& first = startKovinta({});
        ASSERT_TRUE(KovintaProcess::waitUntilCatching(first.processId(), SIGTERM)) << first.readAll().toStdString();
        ASSERT_TRUE(windowShown(first));

        QProcess& second = startKovinta({link});
        ASSERT_TRUE(second.waitForFinished(20000)) << "a second program runs";
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(second.readAll(), "kovinta: handed to the running program: " + c.said + "\n");
        // The first program's own wget fetches it (slowly enough to be seen).
        EXPECT_TRUE(waitUntil([&] { return wgetChildOf(first.processId()) != 0; }))
            << queueDump().toStdString() << first.readAll().toStdString();

        ASSERT_TRUE(waitUntil([&] { return queueStates() == QStringList{u"done"_s}; }, 120000))
            << queueDump().toStdString() << first.readAll().toStdString();
        const QList<QueueLine> lines = queueLines();
        EXPECT_EQ(lines.at(0).link, link);
        EXPECT_EQ(lines.at(0).file, folder + c.file);
        EXPECT_TRUE(test_env::readFile(folder + c.file) == media);
        EXPECT_EQ(first.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        EXPECT_TRUE(first.waitForFinished(20000));
    }
}

TEST_F(QueueDesktop, ADamagedQueueFileIsSetAsideWithAWarningInTheLog)
{
    writeSettings("sniff rutube links=1\nqueue links=1\n");
    const QByteArray damaged = "not a queue\nwaiting\tno tabs enough\n";
    test_env::writeFile(folder + u"queue.txt"_s, damaged);

    QProcess& kovinta = startKovinta({});
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM)) << kovinta.readAll().toStdString();
    ASSERT_TRUE(windowShown(kovinta));
    const QStringList windows = mainWindows(kovinta.processId());
    ASSERT_FALSE(windows.isEmpty());
    EXPECT_EQ(test_env::readFile(folder + u"queue.txt.damaged"_s), damaged);
    EXPECT_FALSE(QFile::exists(folder + u"queue.txt"_s));

    const QString log = savedLog(kovinta.processId(), windows.first());
    EXPECT_TRUE(log.contains(u"[Warning] The queue file was damaged; it was set aside as "_s + folder +
                             u"queue.txt.damaged.\n"_s))
        << log.toStdString();
    EXPECT_EQ(kovinta.state(), QProcess::Running);
}

// The program under a file size limit of 0 (a stand-in for a full disk): every
// write of its own files fails. The queue is written after each burst of
// changes of its entry's state, the settings at the end; both files stay byte for byte, and the
// log names queue.txt and the reason once.
TEST_F(QueueDesktop, UnderAFullDiskTheQueueAndTheSettingsStayWholeAndTheFailureIsSaidOnce)
{
    writeSettings("sniff rutube links=0\nqueue links=1\n");
    const QByteArray settings = test_env::readFile(folder + u"kovinta.ini"_s);
    // A waiting entry of no known kind: started at once, it fails without any
    // download (the queue file is written as it starts and as it fails).
    const QByteArray queue = "kovinta queue 1\nwaiting\tno link at all\t" + (folder + u"nothing"_s).toUtf8() +
                             "\t\ndone\t" + world.trackPageLink(ServiceWorld::trackId(1)).toUtf8() + "\t" +
                             (folder + u"one.flv"_s).toUtf8() + "\t\n";
    test_env::writeFile(folder + u"queue.txt"_s, queue);

    QProcess& kovinta = startKovinta({}, [] {
        const rlimit none{0, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &none);
    });
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM)) << kovinta.readAll().toStdString();
    ASSERT_TRUE(windowShown(kovinta));
    const QStringList windows = mainWindows(kovinta.processId());
    ASSERT_FALSE(windows.isEmpty());
    const QString warning = u"[Warning] Unable to write to "_s + folder + u"queue.txt: File too large."_s;
    QString log;
    // The entry has failed once the log says so, and its write has failed
    // once that is said; a moment later it is still said once.
    ASSERT_TRUE(waitUntil([&] {
        log = copiedLog(kovinta.processId(), windows.first());
        return log.contains(u"Please, enter valid URL"_s) && log.contains(warning);
    })) << log.toStdString();
    QThread::msleep(500);
    log = copiedLog(kovinta.processId(), windows.first());
    EXPECT_EQ(log.count(warning), 1) << log.toStdString();
    EXPECT_EQ(test_env::readFile(folder + u"queue.txt"_s), queue);

    ::kill(static_cast<pid_t>(kovinta.processId()), SIGTERM);
    ASSERT_TRUE(kovinta.waitForFinished(20000));
    EXPECT_EQ(kovinta.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromLocal8Bit(kovinta.readAll());
    EXPECT_TRUE(output.contains(u"Unable to write to "_s + folder + u"kovinta.ini: File too large"_s))
        << output.toStdString();
    EXPECT_EQ(test_env::readFile(folder + u"queue.txt"_s), queue);
    EXPECT_EQ(test_env::readFile(folder + u"kovinta.ini"_s), settings);
    EXPECT_EQ(QDir(folder).entryList({u".*.save-*"_s, u"*.damaged*"_s}, QDir::Files | QDir::Hidden), QStringList());
}
