// Kovinta on a real X display (Xvfb) with a real tray host (trayer), copied to
// by another program (xclip) and clicked by xdotool. The first test runs the
// window inside this process with the desktop's own clipboard and tray icon;
// the others run the kovinta executable. Skipped, with the reason, where a tool
// is missing.
#include "child_process.h"
#include "fake_service.h"
#include "kovinta_process.h"
#include "test_environment.h"
#include "wait_until.h"
#include "x_session.h"

#include "core/run_state.h"
#include "settings/app_settings.h"
#include "window/kovinta_application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Points at the display server that main starts before any test runs, and is shared by every test.
// TearDown still checks it for null before stopping the tray host.
XSession* g_session = nullptr;
// Empty when the desktop tests can run. Otherwise main sets it once, and SetUp skips each test
// with this text as the reason.
QString g_skipReason;

// The id under which the fake service keeps its descriptor and track info. The copied page link
// ends with it.
const QString kTrackId = QStringLiteral("0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0");
// The exact text put on the clipboard. The address edit is expected to end up holding this same
// string.
const QString kTrackPage = QStringLiteral("http://rutube.ru/tracks/1234567.html?v=") + kTrackId;

// A window counts as the main one when its title starts with the caption. Every other viewable
// window of the process is only a candidate for the tray icon.
bool isMainWindowName(const QString& name)
{
    return name.startsWith(QStringLiteral("Kovinta 0.1.9b"));
}

class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip comes before the globals are touched, so a skipped test changes no state.
        if (!g_skipReason.isEmpty())
            GTEST_SKIP() << g_skipReason.toStdString();
        // Settings and run state are process-wide globals. They are reset to their defaults so
        // that each test starts the same way, whatever the previous test left behind.
        AppSettings = TAppSettings{};
        RunState = TRunState{};
    }
    // Stopping the tray host after every test lets each test decide whether a tray exists. The
    // third test depends on there being none when its window first appears.
    void TearDown() override
    {
        if (g_session)
            g_session->stopTrayHost();
    }
    XSession& x() { return *g_session; }

    // The viewable windows of `pid`: its main window (by name) and the rest.
    QStringList mainWindows(qint64 pid)
    {
        QStringList found;
        for (const QString& window : x().viewableWindows(pid))
            if (isMainWindowName(x().windowName(window)))
                found << window;
        return found;
    }
    // Geometry is read as x, y, width and height, so g[2] and g[3] must both be at most 64. An
    // empty geometry, such as for a window that vanished between listing and querying, is never
    // counted as an icon.
    QStringList iconWindows(qint64 pid)
    {
        QStringList found;
        for (const QString& window : x().viewableWindows(pid)) {
            const QList<int> g = x().windowGeometry(window);
            if (!isMainWindowName(x().windowName(window)) && !g.isEmpty() && g[2] <= 64 && g[3] <= 64)
                found << window;
        }
        return found;
    }
};

// The kovinta executable on the session's display, in a configuration of its own.
class RunningKovinta final {
public:
    explicit RunningKovinta(const QStringList& arguments)
    {
        // A fresh root for each instance keeps one run's configuration from reaching the next.
        const QString root = test_env::freshDir(QStringLiteral("kovinta"));
        QProcessEnvironment env = KovintaProcess::environment(root, false);
        // The child gets its display and the xcb platform explicitly. This process's own
        // environment may say offscreen, and the child's environment is built from scratch by
        // KovintaProcess::environment.
        env.insert(QStringLiteral("DISPLAY"), g_session->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Removed for the same reason main unsets it here, so the child's tray messages also go
        // through the X tray.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(env);
        // Merged channels let the readAll in a failure message show both output streams.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(KovintaProcess::executable(), arguments);
        // The result is not checked here; tests assert running() afterwards instead.
        m_process.waitForStarted(10000);
    }
    ~RunningKovinta() { child_process::stop(m_process, 10000); }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

}  // namespace

TEST_F(DesktopSession, ACopiedLinkIsDownloadedByItselfUnderItsTitleAndTheBalloonShowsTheWindow)
{
    // Without the fake service there is nothing for the window to query, so the test skips.
    if (const QString reason = FakeService::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    FakeService service;
    ASSERT_TRUE(service.start()) << service.output().toStdString();
    // Builds 64 KiB where byte i holds i * 7 truncated to a char; for example, i = 40 gives 280,
    // which is stored as 24. Because the content is not constant, the byte-for-byte comparison at
    // the end catches a truncated or shifted copy.
    QByteArray media;
    for (int i = 0; i < 64 * 1024; ++i)
        media += static_cast<char>(i * 7);
    service.putFile(QStringLiteral("media/clip.flv"), media);
    service.putDescriptor(kTrackId, service.url(QStringLiteral("media/clip.flv")));
    service.putTrackInfo(kTrackId, QStringLiteral("Copied from elsewhere"));

    ASSERT_TRUE(x().startTrayHost());
    // Waits until Qt in this process itself sees the tray, not merely until the host has been
    // started.
    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

    ProgramFolder folder;
    // A trailing slash is needed because file names are appended directly, as in folder.dir +
    // "kovinta.ini".
    folder.dir = test_env::freshDir(QStringLiteral("program")) + QLatin1Char('/');
    const QString saveDir = test_env::freshDir(QStringLiteral("save")) + QLatin1Char('/');
    folder.saveDir = saveDir;
    // Turns on link sniffing, automatic naming and automatic downloading, and points both
    // track-info lookups and descriptor requests at the fake service.
    test_env::writeFile(folder.dir + QStringLiteral("kovinta.ini"),
                        "[Main]\nsniff rutube links=1\nauto name detection=1\nauto start downloading=1\n"
                        "[Service]\ntrack info prefix=" +
                            service.url(QStringLiteral("trackinfo/")).toUtf8() +
                            "\ndescriptor host=" + service.host().toUtf8() + "\n");
    Tfrm_main window(Tfrm_main::Options{folder, {}, true});
    // Confirms the window has read this configuration before the test relies on it.
    ASSERT_EQ(AppSettings.track_info_prefix, service.url(QStringLiteral("trackinfo/")));
    // The request the auto-download makes goes on as it is; the test notes the name.
    QStringList requested;
    // Keeps the window's own hook and asserts that it exists. The wrapper below records each save
    // name and then forwards the call unchanged.
    const auto request = window.Request_download_hook;
    ASSERT_TRUE(request);
    window.Request_download_hook = [&](const QString& link, const QString& saveName) {
        requested << saveName;
        request(link, saveName);
    };
    window.Show_at_start();
    // Starting in the tray means the icon is visible, the window is not, and the run state records
    // it as hidden.
    ASSERT_TRUE(waitUntil([&] { return window.tray_main->isVisible(); }));
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(RunState.window_hidden);

    // The copy is made by another program through the real clipboard. The edit changing shows that
    // the window noticed the link on its own.
    ASSERT_TRUE(x().copy(kTrackPage));
    ASSERT_TRUE(waitUntil([&] { return window.edt_ads->text() == kTrackPage; }));
    ASSERT_TRUE(waitUntil([&] { return !requested.isEmpty(); }));
    // The track title becomes the save name with its spaces turned into underscores, placed under
    // saveDir and without an extension; the saved file then carries .flv.
    EXPECT_EQ(requested, QStringList{saveDir + QStringLiteral("Copied_from_elsewhere")});
    ASSERT_TRUE(
        waitUntil([&] { return !window.Download_busy(); }, 60000));
    QFile saved(saveDir + QStringLiteral("Copied_from_elsewhere.flv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), media);

    // The window is hidden: the completion shows a balloon at the tray icon.
    QWidget* balloon = nullptr;
    // The balloon is found by its Qt class name among visible top-level widgets. If several match,
    // the loop keeps the last one.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && QLatin1String(widget->metaObject()->className()) == QLatin1String("QBalloonTip"))
                balloon = widget;
        return balloon != nullptr;
    }));
    const QRect area = balloon->frameGeometry();
    // Clicks the centre of the balloon's frame through the X server, just as a user would.
    ASSERT_TRUE(x().clickAt(area.center().x(), area.center().y()));
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_FALSE(RunState.window_hidden);
    EXPECT_EQ(window.pm_showhide->text(), QStringLiteral("Hide"));
}

TEST_F(DesktopSession, StartedWithTrayOnlyTheIconIsThereAndAClickOnItShowsTheWindow)
{
    // The tray host comes up first, so the icon has somewhere to dock.
    ASSERT_TRUE(x().startTrayHost());
    RunningKovinta kovinta({QStringLiteral("--tray")});
    ASSERT_TRUE(kovinta.running());

    QStringList icons;
    // Assigning inside the condition keeps the last list seen. On a timeout, the child's output is
    // attached to the failure.
    ASSERT_TRUE(waitUntil([&] { return !(icons = iconWindows(kovinta.pid())).isEmpty(); }))
        << kovinta.process().readAll().toStdString();
    EXPECT_TRUE(mainWindows(kovinta.pid()).isEmpty());

    const QList<int> icon = x().windowGeometry(icons.first());
    ASSERT_FALSE(icon.isEmpty());
    // Clicks the icon's centre, x + width / 2 and y + height / 2; an icon at 0, 0 that is 24 by 24
    // is clicked at 12, 12.
    ASSERT_TRUE(x().clickAt(icon[0] + icon[2] / 2, icon[1] + icon[3] / 2));
    EXPECT_TRUE(waitUntil([&] { return !mainWindows(kovinta.pid()).isEmpty(); }));
}

TEST_F(DesktopSession, TheIconAppearsWhenATrayHostComesUpLater)
{
    // No tray host is running at this point, because TearDown stopped any earlier one.
    RunningKovinta kovinta({});
    ASSERT_TRUE(waitUntil([&] { return !mainWindows(kovinta.pid()).isEmpty(); }))
        << kovinta.process().readAll().toStdString();
    EXPECT_TRUE(iconWindows(kovinta.pid()).isEmpty());

    ASSERT_TRUE(x().startTrayHost());
    EXPECT_TRUE(waitUntil([&] { return !iconWindows(kovinta.pid()).isEmpty(); }));
    // The main window stays up once the icon appears.
    EXPECT_FALSE(mainWindows(kovinta.pid()).isEmpty());
}

TEST_F(DesktopSession, TheWindowIsNamedByItsCaptionAloneAndOpensCentredOnTheScreen)
{
    RunningKovinta kovinta({});
    QStringList found;
    ASSERT_TRUE(waitUntil([&] { return !(found = mainWindows(kovinta.pid())).isEmpty(); }))
        << kovinta.process().readAll().toStdString();
    // Without the application's name after it ("Kovinta 0.1.9b — Kovinta").
    EXPECT_EQ(x().windowName(found.first()), QStringLiteral("Kovinta 0.1.9b"));
    const QList<int> g = x().windowGeometry(found.first());
    ASSERT_EQ(g.size(), 4);
    // The session's screen is 1024 by 768; no window manager frames the window.
    EXPECT_NEAR(g[0] + g[2] / 2, 512, 2) << g[0] << " " << g[2];
    EXPECT_NEAR(g[1] + g[3] / 2, 384, 2) << g[1] << " " << g[3];
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Only listing tests starts no Xvfb and leaves the application offscreen.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || QLatin1String(argv[i]).startsWith(QLatin1String("--gtest_list_tests"));

    // A display of our own, before Qt connects to one.
    XSession session;
    g_session = &session;
    // A missing tool is reported first; a server that fails to start gives the second reason.
    g_skipReason = XSession::missingReason();
    if (g_skipReason.isEmpty() && !listing && !session.startServer())
        g_skipReason = QStringLiteral("Xvfb did not start");
    if (g_skipReason.isEmpty() && !listing) {
        // Set before KovintaApplication is built, so Qt connects to this server and not to any
        // other display.
        qputenv("DISPLAY", session.display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        // When skipping or listing, offscreen still lets the application be built without a
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The tray's messages as the X tray shows them, not through a desktop bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    test_env::setUpProcessEnvironment();
    int status = 0;
    {
        KovintaApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    session.stop();
    return status;
}
