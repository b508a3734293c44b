// The clipboard monitor: what a copied text does to the link field, the log, the
// window's visibility and the auto-download timer.
#include "desktop_fixture.h"

#include "core/run_state.h"
#include "wait_until.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

const QString kFound = QStringLiteral("[*] Appropriate link was found.");
const QString kFoundRussian = QStringLiteral("[*] Найдена подходящая ссылка для закачки.");

// The track page link stretched to `length` characters with a query parameter.
QString trackPageOfLength(qsizetype length)
{
    QString link = kTrackPage + QStringLiteral("&x=");
    return link + QString(length - link.size(), QLatin1Char('a'));
}

}  // namespace

class ClipboardMonitor : public DesktopTest {
protected:
    Tfrm_main& openWatching()
    {
        openDesktop();
        window->chk_sniff_rutube->setChecked(true);
        return *window;
    }
};

TEST_F(ClipboardMonitor, ALinkFillsTheFieldOnceAndTheSameLinkAgainChangesNothing)
{
    for (const auto& [language, found] : {std::pair{0, kFound}, std::pair{1, kFoundRussian}}) {
        SCOPED_TRACE(language);
        openWatching();
        AppSettings.language = static_cast<std::uint8_t>(language);

        clipboard->copy(kTrackPage);
        EXPECT_EQ(window->edt_ads->text(), kTrackPage);
        EXPECT_EQ(logLines(), QStringList{found});

        clipboard->copy(kTrackPage);
        EXPECT_EQ(window->edt_ads->text(), kTrackPage);
        EXPECT_EQ(logLines(), QStringList{found});
        shutDown();
    }
}

TEST_F(ClipboardMonitor, TwoHundredCharactersAreTakenTwoHundredAndOneAreNot)
{
    openWatching();
    const QString taken = trackPageOfLength(200);
    const QString ignored = trackPageOfLength(201);

    clipboard->copy(ignored);
    EXPECT_TRUE(window->edt_ads->text().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());

    clipboard->copy(taken);
    EXPECT_EQ(window->edt_ads->text(), taken);
    EXPECT_EQ(logLines(), QStringList{kFound});
}

TEST_F(ClipboardMonitor, WhatIsNoWatchedLinkChangesNothing)
{
    openWatching();
    window->edt_ads->setText(QStringLiteral("typed"));
    const QString mediaFile =
        QStringLiteral("http://video-1-12.rutube.ru/vol3/movies/0f/b4/") + kTrackId + QStringLiteral("-1.flv?e=1");

    clipboard->copy(QStringLiteral("just some words"));
    clipboard->copyNonText();
    clipboard->copy(mediaFile);  // a link, but of a kind that is not watched
    clipboard->copy(QString());

    EXPECT_EQ(window->edt_ads->text(), QStringLiteral("typed"));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(ClipboardMonitor, WithEveryKindOffTheClipboardIsNotEvenRead)
{
    writeIni("[Main]\nsniff rutube video links=0\n");
    openDesktop();
    clipboard->copy(kTrackPage);
    EXPECT_EQ(clipboard->reads, 0);
    EXPECT_TRUE(window->edt_ads->text().isEmpty());

    // Switching one on takes effect with the next copy; what is there is not re-read.
    window->chk_sniff_rutube->setChecked(true);
    EXPECT_EQ(clipboard->reads, 0);
    clipboard->copy(kTrackPage);
    EXPECT_EQ(window->edt_ads->text(), kTrackPage);

    window->chk_sniff_rutube->setChecked(false);
    const int reads = clipboard->reads;
    clipboard->copy(kOtherTrackPage);
    EXPECT_EQ(clipboard->reads, reads);
    EXPECT_EQ(window->edt_ads->text(), kTrackPage);
}

TEST_F(ClipboardMonitor, WhenWatchingCannotStartTheClipboardBoxesGoOff)
{
    writeIni("[Main]\nsniff rutube links=1\n");
    clipboard->failToStart = true;
    openDesktop();

    EXPECT_TRUE(RunState.clipboard_watch_failed);
    for (QCheckBox* box :
         {window->chk_sniff_rutube, window->chk_sniff_http, window->chk_sniff_rtmp, window->chk_sniff_xml}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    }
    // A change report (there is none without watching) would not even read.
    window->Clipboard_changed();
    EXPECT_EQ(clipboard->reads, 0);
    EXPECT_TRUE(window->edt_ads->text().isEmpty());
}

TEST_F(ClipboardMonitor, AnInvalidExpressionIsReportedAndTheFieldStays)
{
    test_env::writeFile(programDir + QStringLiteral("regexp.txt"), "exp_rutube_link_v ^(unclosed\n");
    openWatching();

    clipboard->copy(kTrackPage);

    EXPECT_TRUE(window->edt_ads->text().isEmpty());
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().at(0).startsWith(QStringLiteral("[Critical error] "))) << logLines().at(0).toStdString();
}

TEST_F(ClipboardMonitor, ALinkBringsTheWindowForwardWhenAskedEvenTheSameLinkAgain)
{
    const struct {
        bool popup;
        bool trayHost;
        bool comesForward;
    } cases[] = {{true, true, true}, {true, false, true}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "popup " << c.popup << " tray " << c.trayHost);
        trayHost = c.trayHost;
        openWatching();
        AppSettings.popup_on_link = c.popup;
        window->show();
        for (int copy = 0; copy < 2; ++copy) {
            window->ShowHide();  // into the tray (or minimised without one)
            ASSERT_TRUE(RunState.window_hidden);
            clipboard->copy(kTrackPage);
            EXPECT_EQ(!RunState.window_hidden, c.comesForward) << "copy " << copy;
            EXPECT_EQ(window->isVisible() && !window->isMinimized(), c.comesForward) << "copy " << copy;
            if (!c.comesForward)
                window->ShowHide();
        }
        EXPECT_EQ(logLines(), QStringList{kFound});
        shutDown();
    }
}

TEST_F(ClipboardMonitor, AVisibleWindowIsRaisedAndKeepsAlwaysOnTop)
{
    openWatching();
    AppSettings.popup_on_link = true;
    window->show();
    window->chk_topmost->setChecked(true);

    clipboard->copy(kTrackPage);

    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(RunState.window_hidden);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ClipboardMonitor, TheAutoDownloadIsArmedOnlyWhileNoDownloadRuns)
{
    openWatching();
    AppSettings.auto_start_downloading = true;

    RunState.http_download_running = true;
    clipboard->copy(kTrackPage);
    EXPECT_EQ(window->edt_ads->text(), kTrackPage);
    EXPECT_EQ(logLines(), QStringList{kFound});
    EXPECT_FALSE(window->Autoname_armed());

    RunState.http_download_running = false;
    clipboard->copy(kOtherTrackPage);
    EXPECT_TRUE(window->Autoname_armed());
}

// With the queue on, a link found while a download runs joins the queue (in
// the save field's folder) instead of being dropped.
TEST_F(ClipboardMonitor, ALinkFoundWhileBusyJoinsTheQueue)
{
    queueLinks = true;
    openWatching();
    AppSettings.auto_start_downloading = true;
    window->edt_savename->setEditText(saveDir + QStringLiteral("current name"));

    RunState.http_download_running = true;
    clipboard->copy(kTrackPage);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("[*] Added to the queue: ") + kTrackPage, kFound}));
    ASSERT_EQ(window->downloadQueue().count(), 1);
    EXPECT_EQ(window->downloadQueue().entries().first().link, kTrackPage);
    EXPECT_EQ(window->downloadQueue().entries().first().file, saveDir);
    EXPECT_FALSE(window->Autoname_armed());
    RunState.http_download_running = false;
}

// A list copied while busy is read even with the queue off: lists always go
// to the queue, "queue links" is about single links.
TEST_F(ClipboardMonitor, AListFoundWhileBusyIsReadWhateverQueueLinksSays)
{
    const QString playlist = QStringLiteral("https://rutube.ru/plst/308547/");
    queueLinks = false;
    openDesktop();
    window->chk_sniff_rutube_list->setChecked(true);
    AppSettings.auto_start_downloading = true;
    AppSettings.api_prefix = QStringLiteral("http://127.0.0.1:9/api/");  // nobody listens

    RunState.http_download_running = true;
    clipboard->copy(playlist);
    EXPECT_EQ(window->edt_ads->text(), playlist);
    EXPECT_TRUE(window->Reading_list());
    ASSERT_TRUE(waitUntil([this] { return !window->Reading_list(); }));
    EXPECT_TRUE(logLines().contains(QStringLiteral("[Error] File is not found on remote server."))) << logLines().join(u'\n').toStdString();
    EXPECT_EQ(window->downloadQueue().count(), 0);
    RunState.http_download_running = false;
}

TEST_F(ClipboardMonitor, ShutdownStopsWatching)
{
    openWatching();
    EXPECT_TRUE(clipboard->watching);
    shutDown();
    EXPECT_FALSE(clipboard->watching);
}
