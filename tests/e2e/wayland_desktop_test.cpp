// A Wayland desktop: headless sway, wl-copy as the program that copies, all
// started and stopped here (as "nobody" when the test is root: sway refuses
// root). First the data-control watch in this process, which never has a
// window, let alone the focus; then the kovinta executable on the wayland
// platform behind another focused window, downloading a copied link by itself
// from the fake service and nginx on 127.0.0.1; then its tray icon in swaybar's
// tray over D-Bus. Skipped, with the reason, where sway cannot run.
#include "core/clipboard_offer.h"
#include "window/clipboard_wayland.h"

#include "child_process.h"
#include "kovinta_process.h"
#include "qstring_printing.h"
#include "service_world.h"
#include "test_environment.h"
#include "wait_until.h"
#include "wayland_session.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kFocusTitle = u"another program"_s;

class WaylandDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString reason = WaylandSession::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(session.start()) << session.error().toStdString();
    }
    void TearDown() override { session.stop(); }

    // This process's own connection, by the socket's full path: the test's
    // XDG_RUNTIME_DIR is not the session's.
    QByteArray displayPath() const
    {
        return QFile::encodeName(session.runtimeDir() + u'/' + session.waylandDisplay());
    }

    WaylandSession session;
};

// The data-control watch started in this process, counting its reports.
struct Watch {
    explicit Watch(const QByteArray& display) : clipboard(display) {}
    bool start()
    {
        return clipboard.start([this] { ++reports; });
    }
    bool waitForReport(int count, int timeoutMs = 20000) const
    {
        return waitUntil([&] { return reports >= count; }, timeoutMs);
    }
    WaylandClipboard clipboard;
    int reports = 0;
};

}  // namespace

TEST_F(WaylandDesktop, EveryCopyIsSeenWithoutFocusAndItsTextReadUpToTheCap)
{
    Watch watch(displayPath());
    ASSERT_EQ(watch.clipboard.availability(), WaylandClipboard::Availability::Ready);
    ASSERT_TRUE(watch.start());

    const QByteArray longText = QByteArray(100000, 'x');
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList typeArguments;  // wl-copy's
        std::optional<QString> text;
    } cases[] = {
        {"a link", "http://rutube.ru/tracks/1.html?v=abc", {}, u"http://rutube.ru/tracks/1.html?v=abc"_s},
        {"Cyrillic UTF-8", "Привет", {}, u"Привет"_s},
        {"bare text/plain", "plain words", {u"--type"_s, u"text/plain"_s}, u"plain words"_s},
        {"X11's UTF8_STRING", "from X", {u"--type"_s, u"UTF8_STRING"_s}, u"from X"_s},
        // No text on offer: reported, but nothing to take.
        {"a picture", "\x89PNG\r\n", {u"--type"_s, u"image/png"_s}, std::nullopt},
    };
    int expectedReports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QProcess> copy =
            session.startClient(u"wl-copy"_s, QStringList{u"--foreground"_s} + c.typeArguments,
                                session.clientEnvironment());
        ASSERT_TRUE(copy);
        copy->write(c.bytes);
        copy->closeWriteChannel();
        ASSERT_TRUE(watch.waitForReport(++expectedReports));
        EXPECT_EQ(watch.clipboard.text(), c.text);
        copy->kill();
        copy->waitForFinished(5000);
        // The owner has quit: the selection is cleared, which is no copy.
        expectedReports = watch.reports;
    }

    // 100 000 bytes are offered; no more is read than proves the text too long.
    QProcess* big = session.copy(longText);
    ASSERT_TRUE(big);
    ASSERT_TRUE(watch.waitForReport(++expectedReports));
    const std::optional<QString> text = watch.clipboard.text();
    ASSERT_TRUE(text);
    EXPECT_GT(text->size(), 200);
    EXPECT_LE(text->size(), kMaxClipboardReadBytes);
    EXPECT_EQ(watch.reports, expectedReports);
}

TEST_F(WaylandDesktop, WhileTheMonitorDoesNotWantItNothingIsReadFromTheCopyingProgram)
{
    Watch watch(displayPath());
    bool wanted = false;
    watch.clipboard.setFetchWanted([&] { return wanted; });
    ASSERT_TRUE(watch.start());

    // --paste-once: the copying program quits after its first reader.
    QProcess* unread = session.copy("http://rutube.ru/tracks/2.html?v=abc", true);
    ASSERT_TRUE(unread);
    ASSERT_TRUE(watch.waitForReport(1));
    EXPECT_EQ(watch.clipboard.text(), std::nullopt);
    EXPECT_FALSE(waitUntil([&] { return unread->state() == QProcess::NotRunning; }, 1500));

    // The compositor may report the unread copy more than once: the next copy
    // is the first report after this point.
    const int reportsBefore = watch.reports;
    wanted = true;
    QProcess* read = session.copy("http://rutube.ru/tracks/3.html?v=abc", true);
    ASSERT_TRUE(read);
    ASSERT_TRUE(watch.waitForReport(reportsBefore + 1));
    EXPECT_TRUE(waitUntil([&] { return watch.clipboard.text() == u"http://rutube.ru/tracks/3.html?v=abc"_s; }, 5000))
        << (watch.clipboard.text() ? watch.clipboard.text()->toStdString() : std::string("(nothing)"));
    EXPECT_TRUE(waitUntil([&] { return read->state() == QProcess::NotRunning; }));
}

TEST_F(WaylandDesktop, ACopyBeforeTheStartIsNotReportedAndTheCompositorGoingAwayEndsTheWatch)
{
    QProcess* before = session.copy("copied before the start");
    ASSERT_TRUE(before);
    ASSERT_TRUE(waitUntil([&] { return !session.selectionTypes().isEmpty(); }));
    Watch watch(displayPath());
    ASSERT_TRUE(watch.start());
    EXPECT_FALSE(watch.waitForReport(1, 1000));

    ASSERT_TRUE(session.copy("after"));
    ASSERT_TRUE(watch.waitForReport(1));
    EXPECT_EQ(watch.clipboard.text(), u"after"_s);

    session.stop();
    // The connection breaks: the watch stops quietly, with nothing on offer.
    EXPECT_TRUE(waitUntil(
        [&] { return watch.clipboard.availability() == WaylandClipboard::Availability::NoConnection; }));
    EXPECT_EQ(watch.clipboard.text(), std::nullopt);
}

TEST(WaylandClipboardWithoutCompositor, NoDisplayMeansNoConnection)
{
    WaylandClipboard clipboard(QFile::encodeName(test_env::freshDir(u"none"_s) + u"/wayland-9"_s));
    EXPECT_EQ(clipboard.availability(), WaylandClipboard::Availability::NoConnection);
    EXPECT_FALSE(clipboard.start([] {}));
}

// --- the kovinta executable on the session ---

namespace {

// The program and its folder (portable: the settings beside it) where the
// session's user may run and write: the build tree may be closed to it. Returns
// the folder.
QString copyKovintaInto(const WaylandSession& session)
{
    const QString folder = KovintaProcess::copyInto(session.scratch() + u"/kovinta"_s);
    EXPECT_FALSE(folder.isEmpty());
    return folder;
}

class KovintaOnWayland : public WaylandDesktop {
protected:
    void SetUp() override
    {
        for (const QString& reason : {ServiceWorld::missingReason(), KovintaProcess::waylandPlatformMissingReason()})
            if (!reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
        WaylandDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(world.start()) << world.error().toStdString();
        folder = copyKovintaInto(session);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KOVINTA_BINARY_DIR "/bin/wayland_focus_window"),
                                session.scratch() + u"/focus_window"_s));
        test_env::writeFile(folder + u"regexp.txt"_s, world.patternFile());
    }
    void TearDown() override
    {
        child_process::stop(kovinta, 10000);
        child_process::stop(focus, 10000);
        world.stop();
        WaylandDesktop::TearDown();
    }

    // Starts kovinta with `main` as its [Main] settings, then another window
    // that takes the focus.
    void startBehindAnotherWindow(const QByteArray& main)
    {
        test_env::writeFile(folder + u"kovinta.ini"_s,
                            "[Main]\n" + main + "tries=1\ntimeout=20\n" + world.serviceSection() +
                                "[Other]\nget name timeout=5\n");
        session.giveToUser(session.scratch() + u"/kovinta"_s);
        session.giveToUser(session.scratch() + u"/focus_window"_s);
        QProcessEnvironment env = session.clientEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        kovinta = session.startClient(folder + u"kovinta"_s, {}, env);
        ASSERT_TRUE(kovinta);
        ASSERT_TRUE(waitUntil([&] {
            return session.focusedTitle().startsWith(u"Kovinta"_s) || kovinta->state() == QProcess::NotRunning;
        })) << session.titles().join(u", "_s).toStdString();
        ASSERT_EQ(kovinta->state(), QProcess::Running) << kovinta->readAll().toStdString();
        focus = session.startClient(session.scratch() + u"/focus_window"_s, {kFocusTitle}, env);
        ASSERT_TRUE(focus);
        ASSERT_TRUE(waitUntil([&] { return session.focusedTitle() == kFocusTitle; }))
            << session.titles().join(u", "_s).toStdString();
        ASSERT_TRUE(session.titles().filter(u"Kovinta"_s).size() == 1);
    }

    void putTrack(const QString& id, const QString& title, const QByteArray& media)
    {
        world.putHttpMedia(id, media);
        world.putDescriptor(id, world.httpLink(id));
        world.service().putTrackInfo(id, title);
    }

    ServiceWorld world;
    QString folder;
    std::unique_ptr<QProcess> kovinta;
    std::unique_ptr<QProcess> focus;
};

}  // namespace

TEST_F(KovintaOnWayland, ALinkCopiedWhileAnotherWindowHasTheFocusIsDownloadedAndALongTextIsSkipped)
{
    startBehindAnotherWindow("sniff rutube links=1\nauto name detection=1\nauto start downloading=1\n");
    if (HasFatalFailure())
        return;
    const QByteArray media = QByteArray(96 * 1024, 'm');
    const QString longId = ServiceWorld::trackId(21);
    const QString id = ServiceWorld::trackId(22);
    putTrack(longId, u"Far too long"_s, media);
    putTrack(id, u"Copied on Wayland"_s, media);

    // The link pattern takes a link with anything after it; past 200 characters
    // the clipboard text is not even looked at.
    QProcess* tooLong = session.copy(world.trackPageLink(longId).toUtf8() + "&pad=" + QByteArray(300, 'p'), true);
    ASSERT_TRUE(tooLong);
    // Read as far as the cap, then the pipe is closed: the copying program is done.
    ASSERT_TRUE(waitUntil([&] { return tooLong->state() == QProcess::NotRunning; }));

    ASSERT_TRUE(session.copy(world.trackPageLink(id).toUtf8()));
    const QString saved = folder + u"Copied_on_Wayland.flv"_s;
    ASSERT_TRUE(waitUntil([&] { return test_env::readFile(saved) == media; }, 60000))
        << kovinta->readAll().toStdString();
    EXPECT_EQ(session.focusedTitle(), kFocusTitle);
    EXPECT_FALSE(QFile::exists(folder + u"Far_too_long.flv"_s));
    EXPECT_EQ(kovinta->state(), QProcess::Running);
}

TEST_F(KovintaOnWayland, WithTheClipboardSwitchesOffACopyIsNotRead)
{
    startBehindAnotherWindow("sniff rutube links=0\nsniff http links=0\nsniff rtmp links=0\nsniff xml links=0\n"
                             "sniff rutube video links=0\nauto name detection=1\nauto start downloading=1\n");
    if (HasFatalFailure())
        return;
    const QString id = ServiceWorld::trackId(23);
    putTrack(id, u"Not wanted"_s, QByteArray(1024, 'n'));

    QProcess* copy = session.copy(world.trackPageLink(id).toUtf8(), true);
    ASSERT_TRUE(copy);
    // Nobody reads it: wl-copy --paste-once is still waiting for its reader.
    EXPECT_FALSE(waitUntil([&] { return copy->state() == QProcess::NotRunning; }, 3000));
    EXPECT_FALSE(QFile::exists(folder + u"Not_wanted.flv"_s));
    EXPECT_EQ(kovinta->state(), QProcess::Running);
}

TEST(KovintaTrayOnWayland, StartedWithTrayItsIconIsInSwaybarsTrayAndNoWindowOpens)
{
    for (const QString& reason : {WaylandSession::missingReason(), WaylandSession::trayMissingReason(),
                                  KovintaProcess::waylandPlatformMissingReason()})
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    WaylandSession session;
    ASSERT_TRUE(session.start(true)) << session.error().toStdString();
    const QString folder = copyKovintaInto(session);
    test_env::writeFile(folder + u"kovinta.ini"_s, "[Main]\n");
    session.giveToUser(session.scratch() + u"/kovinta"_s);

    // swaybar's tray is the StatusNotifierItem host: its watcher lists the
    // items, each by the bus name of the program that shows it.
    const auto registeredItems = [&] {
        const QString reply = session.output(
            u"dbus-send"_s, {u"--session"_s, u"--print-reply"_s, u"--dest=org.kde.StatusNotifierWatcher"_s,
                             u"/StatusNotifierWatcher"_s, u"org.freedesktop.DBus.Properties.Get"_s,
                             u"string:org.kde.StatusNotifierWatcher"_s, u"string:RegisteredStatusNotifierItems"_s});
        QStringList items;
        for (const QString& line : reply.split(u'\n')) {
            const QString text = line.trimmed();
            if (text.startsWith(u"string \""_s))
                items << text.mid(8).chopped(1);
        }
        return reply.isEmpty() ? QStringList{u"(no watcher)"_s} : items;
    };
    const auto processOf = [&](const QString& item) {
        const QString reply = session.output(
            u"dbus-send"_s, {u"--session"_s, u"--print-reply"_s, u"--dest=org.freedesktop.DBus"_s,
                             u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.GetConnectionUnixProcessID"_s,
                             u"string:"_s + item.section(u'/', 0, 0)});
        return reply.section(u"uint32 "_s, 1).trimmed().toLongLong();
    };
    ASSERT_TRUE(waitUntil([&] { return registeredItems().isEmpty(); }))
        << registeredItems().join(u", "_s).toStdString();

    QProcessEnvironment env = session.clientEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    std::unique_ptr<QProcess> kovinta = session.startClient(folder + u"kovinta"_s, {u"--tray"_s}, env);
    ASSERT_TRUE(kovinta);
    QStringList items;
    ASSERT_TRUE(waitUntil([&] { return (items = registeredItems()).size() == 1; }))
        << items.join(u", "_s).toStdString() << kovinta->readAll().toStdString();
    EXPECT_EQ(processOf(items.first()), kovinta->processId()) << items.first().toStdString();
    // Hidden in the tray: no window of its own on screen.
    EXPECT_EQ(session.titles().filter(u"Kovinta"_s), QStringList());
    EXPECT_EQ(kovinta->state(), QProcess::Running);
    child_process::stop(kovinta, 10000);
}
