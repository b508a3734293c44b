// The tray icon and the window's visibility, with a tray host that is there or
// not and the test's own clock.
#include "desktop_fixture.h"

#include "core/run_state.h"
#include "window/image_list.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QSystemTrayIcon>

class Tray : public DesktopTest {
protected:
    QString menuCaption() const { return window->pm_showhide->text(); }
    // Out of sight: hidden into the tray, or minimised where there is none.
    bool outOfSight() const { return trayHost ? !window->isVisible() : window->isMinimized(); }
    bool inSight() const { return window->isVisible() && !window->isMinimized(); }
    qint64 trayIconKey() const { return window->tray_main->icon().cacheKey(); }
    qint64 frameKey(int frame) const { return window->il_tray->icon(frame).cacheKey(); }
};

// Another start of the program asks for the window: hidden in the tray it is
// shown as "Show" does; shown, it stays shown (never hidden by the request).
TEST_F(Tray, ARequestFromAnotherStartShowsTheWindow)
{
    openDesktop(true);
    window->Show_at_start();
    ASSERT_FALSE(window->isVisible());
    window->Show_on_request();
    EXPECT_TRUE(inSight());
    EXPECT_FALSE(RunState.window_hidden);
    EXPECT_EQ(menuCaption(), QStringLiteral("Hide"));
    window->Show_on_request();
    EXPECT_TRUE(inSight());
    EXPECT_FALSE(RunState.window_hidden);
}

TEST_F(Tray, StartUpDecidesTheWindowAndTheMenuNamesTheAction)
{
    const struct {
        bool startHidden;
        bool trayHost;
        bool visible;
        bool minimized;
        QString caption;
    } cases[] = {
        {false, true, true, false, QStringLiteral("Hide")},
        {false, false, true, false, QStringLiteral("Hide")},
        {true, true, false, false, QStringLiteral("Show")},
        {true, false, true, true, QStringLiteral("Show")},  // no tray to hide in: minimised
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hidden " << c.startHidden << " tray " << c.trayHost);
        trayHost = c.trayHost;
        openDesktop(c.startHidden);
        EXPECT_EQ(RunState.window_hidden, c.startHidden);
        window->Show_at_start();
        EXPECT_EQ(window->isVisible(), c.visible);
        EXPECT_EQ(window->isMinimized(), c.minimized);
        EXPECT_EQ(RunState.window_hidden, c.startHidden);
        EXPECT_EQ(menuCaption(), c.caption);
        EXPECT_EQ(window->tray_main->toolTip(), QStringLiteral("Kovinta 0.1.9b"));

        if (c.startHidden) {
            // The menu's item shows the window after a hidden start.
            window->pm_showhide->trigger();
            EXPECT_TRUE(inSight());
            EXPECT_FALSE(RunState.window_hidden);
            EXPECT_EQ(menuCaption(), QStringLiteral("Hide"));
        }
        shutDown();
    }
}

TEST_F(Tray, EveryWayOfShowingAndHidingTogglesThroughTheTrayOrMinimisesWithoutOne)
{
    const struct {
        const char* way;
        std::function<void(Tfrm_main&)> act;
    } ways[] = {
        {"menu item", [](Tfrm_main& w) { w.pm_showhide->trigger(); }},
        {"icon click", [](Tfrm_main& w) { Q_EMIT w.tray_main->activated(QSystemTrayIcon::Trigger); }},
        {"Ctrl+W", [](Tfrm_main& w) { QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier); }},
    };
    for (const bool host : {true, false}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << way.way << " tray " << host);
            trayHost = host;
            openDesktop();
            window->Show_at_start();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

            way.act(*window);
            EXPECT_TRUE(outOfSight());
            EXPECT_TRUE(RunState.window_hidden);
            EXPECT_EQ(menuCaption(), QStringLiteral("Show"));

            // A key reaches a window only while it is shown: bring it back by the menu.
            if (QLatin1String(way.way) == QLatin1String("Ctrl+W"))
                window->pm_showhide->trigger();
            else
                way.act(*window);
            EXPECT_TRUE(inSight());
            EXPECT_FALSE(RunState.window_hidden);
            EXPECT_EQ(menuCaption(), QStringLiteral("Hide"));
            shutDown();
        }
    }
}

TEST_F(Tray, AClickOnABalloonShowsTheWindowAndNeverHidesIt)
{
    for (const bool host : {true, false}) {
        for (const bool startHidden : {true, false}) {
            SCOPED_TRACE(testing::Message() << "tray " << host << " hidden " << startHidden);
            trayHost = host;
            openDesktop(startHidden);
            window->Show_at_start();
            if (!startHidden) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            }
            // Twice: a second click (or the balloon of a second download) keeps it shown.
            for (int click = 0; click < 2; ++click) {
                Q_EMIT window->tray_main->messageClicked();
                EXPECT_TRUE(inSight());
                EXPECT_FALSE(RunState.window_hidden);
                EXPECT_EQ(menuCaption(), QStringLiteral("Hide"));
            }
            shutDown();
        }
    }
}

TEST_F(Tray, MinimisingHidesTheWindowIntoTheTray)
{
    openDesktop();
    window->Show_at_start();
    ASSERT_TRUE(RunState.window_shown);

    window->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(RunState.window_hidden);
    EXPECT_FALSE(RunState.window_shown);
    EXPECT_EQ(menuCaption(), QStringLiteral("Show"));

    Q_EMIT window->tray_main->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(inSight());
    EXPECT_TRUE(RunState.window_shown);
    EXPECT_FALSE(RunState.window_hidden);
    EXPECT_EQ(menuCaption(), QStringLiteral("Hide"));
}

TEST_F(Tray, WithoutATrayMinimisingKeepsTheWindowInTheTaskbar)
{
    trayHost = false;
    openDesktop();
    window->Show_at_start();

    window->showMinimized();
    QTest::qWait(0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(RunState.window_hidden);

    window->showNormal();  // restored from the taskbar
    EXPECT_FALSE(RunState.window_hidden);
    EXPECT_TRUE(RunState.window_shown);
    EXPECT_EQ(menuCaption(), QStringLiteral("Hide"));
}

TEST_F(Tray, ClosingWithMinimizeOnCloseHidesIntoTheTray)
{
    openDesktop();
    AppSettings.minimize_on_close = true;
    window->Show_at_start();

    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(RunState.window_hidden);
    EXPECT_EQ(menuCaption(), QStringLiteral("Show"));
}

TEST_F(Tray, TheHintFollowsTheDownload)
{
    const struct {
        int language;
        QString running;
    } cases[] = {{0, QStringLiteral("42% done.")}, {1, QStringLiteral("42% скачано.")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        openDesktop();
        AppSettings.language = static_cast<std::uint8_t>(c.language);

        RunState.http_download_running = true;
        window->Set_tray_animation(true);
        window->gprg->setValue(42);
        EXPECT_EQ(window->tray_main->toolTip(), c.running);

        RunState.http_download_running = false;
        window->Stop_download();
        EXPECT_EQ(window->tray_main->toolTip(), QStringLiteral("Kovinta 0.1.9b"));
        shutDown();
    }
}

TEST_F(Tray, TheIconCyclesEvery800MillisecondsOnlyWhileADownloadRuns)
{
    openDesktop();
    ASSERT_EQ(window->il_tray->count(), 4);
    EXPECT_EQ(clock->running(), 0) << "nothing ticks while idle";
    EXPECT_EQ(trayIconKey(), frameKey(0));

    window->Set_tray_animation(true);
    clock->advance(799);
    EXPECT_EQ(trayIconKey(), frameKey(0));
    clock->advance(1);
    EXPECT_EQ(trayIconKey(), frameKey(1));
    clock->advance(2 * 800);
    EXPECT_EQ(trayIconKey(), frameKey(3));
    clock->advance(800);
    EXPECT_EQ(trayIconKey(), frameKey(0));
    clock->advance(800);
    window->Set_tray_animation(true);  // already running: the cycle goes on where it is
    clock->advance(800);
    EXPECT_EQ(trayIconKey(), frameKey(2));

    window->Set_tray_animation(false);
    EXPECT_EQ(trayIconKey(), frameKey(0));
    EXPECT_EQ(clock->running(), 0);
    clock->advance(5000);
    EXPECT_EQ(trayIconKey(), frameKey(0));
}

TEST_F(Tray, AlwaysOnTopSetsTheWindowFlagWithoutHidingTheWindow)
{
    openDesktop();
    window->Show_at_start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    window->chk_topmost->click();
    EXPECT_TRUE(AppSettings.topmost);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());

    // Shown again from the tray, it stays on top.
    window->ShowHide();
    window->ShowHide();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    window->chk_topmost->click();
    EXPECT_FALSE(AppSettings.topmost);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
}

// The balloon names the file; a failure's also says why, in the words of the
// first error logged for it without the log's tag.
TEST_F(Tray, WhileHiddenAFailedDownloadShowsABalloonAsACompletedOneDoes)
{
    const QString tools = test_env::freshDir(QStringLiteral("tools")) + QLatin1Char('/');
    // A stand-in wget that ends with `code`.
    const auto wget = [&](int code) {
        const QString path = tools + QStringLiteral("wget%1").arg(code);
        test_env::writeFile(path, "#!/bin/sh\nexit " + QByteArray::number(code) + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString httpLink = QStringLiteral("http://video-1-12.rutube.ru/vol3/movies/0f/b4/") + kTrackId +
                             QStringLiteral("-1.flv?e=1");
    const QString title = QStringLiteral("Kovinta ");
    const struct {
        const char* what;
        int language;
        QString link;  // the track page: its descriptor cannot be fetched
        int wgetExit;
        bool hidden;
        std::vector<Balloon> expected;
    } cases[] = {
        {"complete", 0, httpLink, 0, true,
         {{title, QStringLiteral("Download complete: clip.flv"), QSystemTrayIcon::Information}}},
        {"complete, Russian", 1, httpLink, 0, true,
         {{title, QStringLiteral("Закачка завершена: clip.flv"), QSystemTrayIcon::Information}}},
        {"tool error", 0, httpLink, 8, true,
         {{title, QStringLiteral("Download failed: clip.flv\nSome errors were detected. Code: 8"),
           QSystemTrayIcon::Warning}}},
        {"tool error, Russian", 1, httpLink, 8, true,
         {{title, QStringLiteral("Закачка не удалась: clip.flv\nВозникли проблемы при скачивании, код: 8"),
           QSystemTrayIcon::Warning}}},
        {"not found", 0, kTrackPage, 0, true,
         {{title, QStringLiteral("Download failed: clip.flv\nFile is not found on remote server."),
           QSystemTrayIcon::Warning}}},
        {"not a link", 0, QStringLiteral("no link at all"), 0, true,
         {{title, QStringLiteral("Download failed: no link at all\nPlease, enter valid URL for downloading."),
           QSystemTrayIcon::Warning}}},
        {"tool error, window shown", 0, httpLink, 8, false, {}},
        {"not found, window shown", 0, kTrackPage, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openDesktop(c.hidden);
        window->Show_at_start();
        AppSettings.language = static_cast<std::uint8_t>(c.language);
        AppSettings.wget_binary = wget(c.wgetExit);
        AppSettings.descriptor_host = QStringLiteral("127.0.0.1:9");  // nothing listens there
        balloons.clear();

        ASSERT_TRUE(madeRequest);
        // A folder of its own: the file the balloon names is "clip.flv", not the next free name.
        madeRequest(c.link, test_env::freshDir(QStringLiteral("balloon")) + QStringLiteral("/clip"));
        ASSERT_TRUE(waitUntil([this] { return !window->Download_busy(); }));
        EXPECT_EQ(balloons, c.expected);

        if (c.hidden) {
            Q_EMIT window->tray_main->messageClicked();
            EXPECT_TRUE(inSight());
            EXPECT_FALSE(RunState.window_hidden);
        }
        shutDown();
    }
}
