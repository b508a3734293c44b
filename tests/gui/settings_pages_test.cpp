// The Settings page: reaching it, each page loading the settings when shown, the
// controls storing what the user changes, the port check, the credits, the
// control events the handlers rely on, and how the pages fit the window.
#include "window_fixture.h"

#include "core/link_patterns.h"
#include "settings/about_credits.h"
#include "settings/autostart.h"
#include "settings/proxy_port.h"
#include "settings/secret_box.h"
#include "window/control_events.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// On the box itself: a check box wider than its text ignores clicks beyond the text.
void clickBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// As a user replaces a field's text: click into it, select everything, type.
void typeInto(QWidget* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

void tabOut(QWidget* field)
{
    ASSERT_TRUE(field->hasFocus()) << field->objectName().toStdString();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_FALSE(field->hasFocus()) << field->objectName().toStdString();
}

bool iniHas(const QByteArray& ini, const QByteArray& line)
{
    return ini.split('\n').contains(line);
}

}  // namespace

class SettingsPages : public WindowTest {
protected:
    // Focus moves only inside an active window.
    Tfrm_main& openShown()
    {
        open();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    void clickTab(QWidget* page)
    {
        QTabBar* bar = window->pgc->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(window->pgc->indexOf(page)).center());
        ASSERT_EQ(window->pgc->currentWidget(), page);
    }
    void openSettings() { clickTab(window->ts_settings); }
    void clickButton(const char* name) { QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton); }
    // Another page and back: the page is shown anew.
    void reshow(const char* button)
    {
        clickButton("btngrp_about");
        clickButton(button);
    }
};

TEST_F(SettingsPages, TheTrayMenuOpensTheSettingsOnTheMainPageEvenFromHidden)
{
    open();
    window->pgc_settings->setCurrentWidget(window->ts_proxy);  // where the user left it last time
    window->btngrp->button(3)->setChecked(true);
    RunState.window_hidden = true;

    window->pm_settings->trigger();

    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(RunState.window_hidden);
    EXPECT_EQ(window->pgc->currentWidget(), window->ts_settings);
    EXPECT_EQ(window->pgc_settings->currentWidget(), window->ts_main);
    EXPECT_TRUE(window->ts_main->isVisible());
    EXPECT_EQ(window->btngrp->checkedId(), 0);
}

TEST_F(SettingsPages, EachButtonOpensItsPageAndTheSettingsReopenOnTheMainPage)
{
    openShown();
    openSettings();
    EXPECT_EQ(window->pgc_settings->currentWidget(), window->ts_main);
    const struct {
        const char* button;
        QWidget* Tfrm_main::*page;
    } buttons[] = {
        {"btngrp_http", &Tfrm_main::ts_http},   {"btngrp_rtmp", &Tfrm_main::ts_rtmp},
        {"btngrp_about", &Tfrm_main::ts_about}, {"btngrp_main", &Tfrm_main::ts_main},
        {"btngrp_proxy", &Tfrm_main::ts_proxy},
    };
    for (const auto& b : buttons) {
        clickButton(b.button);
        QWidget* page = (*window).*b.page;
        EXPECT_EQ(window->pgc_settings->currentWidget(), page) << b.button;
        EXPECT_TRUE(page->isVisible()) << b.button;
        EXPECT_TRUE(control<QAbstractButton>(b.button)->isChecked()) << b.button;
    }

    // Left on the Proxy page: the Link page and back opens on Main.
    clickTab(window->ts_link_download);
    openSettings();
    EXPECT_EQ(window->pgc_settings->currentWidget(), window->ts_main);
    EXPECT_TRUE(control<QAbstractButton>("btngrp_main")->isChecked());
}

TEST_F(SettingsPages, TheMainPageLoadsItsBoxesAndEachClickStoresItsField)
{
    queueLinks = true;  // as the file has it: on when not written
    writeIni("[Main]\nsniff rutube links=1\nsniff http links=1\nsniff rtmp links=1\nsniff xml links=1\n"
             "sniff rutube video links=1\nsniff rutube list links=1\n"
             "popup on link=1\nrun with system=1\nauto name detection=1\nauto start downloading=1\n"
             "save subtitles=1\ntimeout=45\ntries=150\n[Other]\ndebug mode=1\n");
    openShown();
    // Nothing is loaded before the page is shown: the autostart entry is not written yet.
    EXPECT_FALSE(window->chk_sysload->isChecked());
    EXPECT_FALSE(QFile::exists(Autostart_entry_path()));

    openSettings();
    const struct {
        const char* box;
        bool TAppSettings::*field;
    } boxes[] = {
        {"chk_sniff_rutube", &TAppSettings::sniff_rutube_links},
        {"chk_sniff_http", &TAppSettings::sniff_http_links},
        {"chk_sniff_rtmp", &TAppSettings::sniff_rtmp_links},
        {"chk_sniff_xml", &TAppSettings::sniff_xml_links},
        {"chk_sniff_rutube_video", &TAppSettings::sniff_rutube_video_links},
        {"chk_sniff_rutube_list", &TAppSettings::sniff_rutube_list_links},
        {"chk_debug_mode", &TAppSettings::debug_mode},
        {"chk_popup_on_link", &TAppSettings::popup_on_link},
        {"chk_sysload", &TAppSettings::run_with_system},
        {"chk_name_detect", &TAppSettings::auto_name_detection},
        {"chk_autodownload", &TAppSettings::auto_start_downloading},
        {"chk_queue_links", &TAppSettings::queue_links},
        {"chk_save_subtitles", &TAppSettings::save_subtitles},
        // On when the file does not say.
        {"chk_write_metadata", &TAppSettings::write_metadata},
    };
    for (const auto& b : boxes)
        EXPECT_TRUE(control<QCheckBox>(b.box)->isChecked()) << b.box;
    EXPECT_EQ(window->SniffedKinds->names(),
              (QStringList{kKindHttpLink, kKindRtmpLink, kKindRutubeLink, kKindRutubeList, kKindRutubeVideo,
                           kKindXmlLink}));
    // The program as it runs now is registered to start hidden in the tray.
    const QByteArray entry = test_env::readFile(Autostart_entry_path());
    const QByteArray exec = "Exec=" + desktopExecArgument(QCoreApplication::applicationFilePath()).toUtf8() + " --tray";
    EXPECT_TRUE(iniHas(entry, exec)) << entry.toStdString();
    EXPECT_EQ(window->se_timeout->value(), 45);
    // One byte, as the file holds it: not cut to a spin field's default bounds.
    EXPECT_EQ(window->se_download_tries->value(), 150);
    EXPECT_EQ(int{AppSettings.tries}, 150);

    // A box set to the state it already has runs nothing: the entry is not written again.
    QFile::remove(Autostart_entry_path());
    reshow("btngrp_main");
    EXPECT_FALSE(QFile::exists(Autostart_entry_path()));
    Write_autostart_entry(QCoreApplication::applicationFilePath());

    for (const auto& b : boxes) {
        clickBox(control<QCheckBox>(b.box));
        EXPECT_FALSE(AppSettings.*b.field) << b.box;
    }
    EXPECT_TRUE(window->SniffedKinds->isEmpty());
    EXPECT_FALSE(QFile::exists(Autostart_entry_path()));

    clickBox(window->chk_debug_mode);
    EXPECT_TRUE(AppSettings.debug_mode);
    clickBox(window->chk_sysload);
    EXPECT_TRUE(AppSettings.run_with_system);
    EXPECT_TRUE(QFile::exists(Autostart_entry_path()));

    shutDown();
    const QByteArray ini = readIni();
    for (const char* line : {"sniff rutube links=0", "sniff http links=0", "sniff rutube list links=0", "popup on link=0", "save subtitles=0", "write metadata=0",
                             "run with system=1",
                             "debug mode=1", "timeout=45", "tries=150"})
        EXPECT_TRUE(iniHas(ini, line)) << line << "\n" << ini.toStdString();
}

TEST_F(SettingsPages, ShowingTheMainPageAgainAfterAnUncheckChangesNothing)
{
    writeIni("[Main]\nsniff http links=1\nsniff rutube video links=0\n");
    openShown();
    openSettings();
    EXPECT_TRUE(window->chk_sniff_http->isChecked());
    EXPECT_EQ(window->SniffedKinds->names(), QStringList{kKindHttpLink});
    clickBox(window->chk_sniff_http);
    EXPECT_TRUE(window->SniffedKinds->isEmpty());
    reshow("btngrp_main");
    EXPECT_FALSE(window->chk_sniff_http->isChecked());
    EXPECT_FALSE(AppSettings.sniff_http_links);
    EXPECT_TRUE(window->SniffedKinds->isEmpty());
}

TEST_F(SettingsPages, TheTimeoutIsStoredAsTypedAndAnEmptyFieldGivesItsMinimum)
{
    openShown();
    openSettings();
    EXPECT_EQ(window->se_timeout->value(), 60);
    typeInto(window->se_timeout, QStringLiteral("17"));
    EXPECT_EQ(int{AppSettings.timeout}, 17);  // on the change, before leaving
    typeInto(window->se_timeout, QString());
    tabOut(window->se_timeout);
    EXPECT_EQ(window->se_timeout->text(), QStringLiteral("0"));
    EXPECT_EQ(int{AppSettings.timeout}, 0);
}

// A screen reader reads the boxes before the Settings tab is ever opened.
TEST_F(SettingsPages, SpinBoxesShowTheirValuesBeforeTheirPageIsFirstShown)
{
    const struct {
        QByteArray ini;
        int timeout;
        int connections;
    } cases[] = {{"", 60, 4}, {"[Main]\ntimeout=42\nhls connections=7\n", 42, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        writeIni(c.ini);
        open();
        EXPECT_EQ(window->se_timeout->value(), c.timeout);
        EXPECT_EQ(window->se_hls_connections->value(), c.connections);
        EXPECT_EQ(int{AppSettings.timeout}, c.timeout);
        shutDown();
    }
}

// "sec." and the next setting's label do not run together, in either language.
TEST_F(SettingsPages, TheTimeoutsUnitStandsApartFromTheNextLabel)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        writeIni("[Main]\nlanguage=" + QByteArray::number(language) + "\n");
        openShown();
        openSettings();
        const QRect sec = window->lbl_timeout_sec->geometry();
        const QRect video = window->lbl_video_quality->geometry();
        ASSERT_TRUE(window->lbl_timeout_sec->isVisible() && window->lbl_video_quality->isVisible());
        const int gap = video.left() - sec.right() - 1;
        // Wider than the gap between a label and its box, and at least a blank.
        const int labelToBox = window->se_timeout->geometry().left() - window->lbl_download_timeout->geometry().right() - 1;
        EXPECT_GT(gap, labelToBox);
        EXPECT_GE(gap, window->lbl_timeout_sec->fontMetrics().horizontalAdvance(u' '));
        shutDown();
    }
}

TEST_F(SettingsPages, HlsConnectionsShowTheFilesNumberAndAreStoredAsTypedWithin1To16)
{
    writeIni("[Main]\nhls connections=7\n");
    openShown();
    openSettings();
    EXPECT_EQ(window->se_hls_connections->value(), 7);
    typeInto(window->se_hls_connections, QStringLiteral("12"));
    EXPECT_EQ(int{AppSettings.hls_connections}, 12);
    typeInto(window->se_hls_connections, QStringLiteral("40"));  // the field takes no more than 16
    tabOut(window->se_hls_connections);
    EXPECT_LE(int{AppSettings.hls_connections}, 16);
    EXPECT_EQ(window->se_hls_connections->value(), int{AppSettings.hls_connections});
    typeInto(window->se_hls_connections, QStringLiteral("3"));
    tabOut(window->se_hls_connections);
    shutDown();
    EXPECT_TRUE(iniHas(readIni(), "hls connections=3")) << readIni().toStdString();
}

TEST_F(SettingsPages, VideoQualityIsChosenFromItsDropDownAndAHeightOfTheFileIsKept)
{
    // A height the drop-down does not offer: shown as an item of its own, and
    // written back as it was by a shutdown that changed nothing.
    writeIni("[Main]\nvideo quality=180\n");
    openShown();
    openSettings();
    auto* quality = control<QComboBox>("cmb_video_quality");
    ASSERT_NE(quality, nullptr);
    ASSERT_TRUE(quality->isVisible());
    QStringList items;
    for (int i = 0; i < quality->count(); ++i)
        items << quality->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Best"), QStringLiteral("1080"), QStringLiteral("720"),
                                  QStringLiteral("480"), QStringLiteral("360"), QStringLiteral("180")}));
    EXPECT_EQ(quality->currentText(), QStringLiteral("180"));
    reshow("btngrp_main");  // shown again: not a second item of it
    EXPECT_EQ(quality->count(), 6);
    EXPECT_EQ(quality->findText(QStringLiteral("180")), 5);
    shutDown();
    EXPECT_TRUE(iniHas(readIni(), "video quality=180")) << readIni().toStdString();

    // Chosen with the keyboard, as a user does: each choice is the setting.
    openShown();
    openSettings();
    quality = control<QComboBox>("cmb_video_quality");
    quality->setFocus();
    const struct {
        Qt::Key key;
        const char* shown;
        int stored;
    } steps[] = {
        {Qt::Key_Home, "Best", 0},
        {Qt::Key_Down, "1080", 1080},
        {Qt::Key_Down, "720", 720},
        {Qt::Key_End, "180", 180},
        {Qt::Key_Up, "360", 360},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        QTest::keyClick(quality, step.key);
        EXPECT_EQ(quality->currentText(), QLatin1String(step.shown));
        EXPECT_EQ(int{AppSettings.video_quality}, step.stored);
    }
    QTest::keyClick(quality, Qt::Key_Up);
    QTest::keyClick(quality, Qt::Key_Up);
    EXPECT_EQ(int{AppSettings.video_quality}, 720);
    shutDown();
    EXPECT_TRUE(iniHas(readIni(), "video quality=720")) << readIni().toStdString();
}

TEST_F(SettingsPages, AStoredSpeedOutsideItsBoundsBecomesTheNearerBoundWhenTheHttpPageIsFirstShown)
{
    const struct {
        const char* inFile;
        int loaded;
        int shown;
    } cases[] = {
        {"10", 10, 30},
        {"5000", 5000, 1000},
        {"-4", -4, 30},
        {"35", 35, 35},
    };
    for (const auto& c : cases) {
        AppSettings = TAppSettings{};
        writeIni(QByteArray("[Http]\nwget limit speed=1\nwget speed=") + c.inFile + "\n");
        openShown();
        EXPECT_EQ(AppSettings.wget_speed, c.loaded) << c.inFile;
        openSettings();
        EXPECT_EQ(AppSettings.wget_speed, c.loaded) << c.inFile;  // the Main page holds no speed
        clickButton("btngrp_http");
        EXPECT_TRUE(window->chk_wget_speed_limit->isChecked());
        EXPECT_EQ(window->se_limit->value(), c.shown) << c.inFile;
        EXPECT_EQ(AppSettings.wget_speed, c.shown) << c.inFile;
        shutDown();
        EXPECT_TRUE(iniHas(readIni(), "wget speed=" + QByteArray::number(c.shown))) << c.inFile;
    }
}

TEST_F(SettingsPages, ATypedSpeedIsStoredAsShownAndKeptWithinItsBoundsOnLeaving)
{
    openShown();
    openSettings();
    clickButton("btngrp_http");
    clickBox(window->chk_wget_speed_limit);
    EXPECT_TRUE(AppSettings.wget_limit_speed);

    typeInto(window->se_limit, QStringLiteral("45"));
    EXPECT_EQ(AppSettings.wget_speed, 45);
    typeInto(window->se_limit, QStringLiteral("1500"));  // the last digit would pass the maximum
    EXPECT_EQ(window->se_limit->text(), QStringLiteral("150"));
    EXPECT_EQ(AppSettings.wget_speed, 150);

    const struct {
        const char* typed;
        int stored;
    } belowOrEmpty[] = {{"7", 30}, {"", 30}};
    for (const auto& c : belowOrEmpty) {
        typeInto(window->se_limit, QString::fromLatin1(c.typed));
        tabOut(window->se_limit);
        EXPECT_EQ(window->se_limit->text(), QString::number(c.stored)) << c.typed;
        EXPECT_EQ(AppSettings.wget_speed, c.stored) << c.typed;
        typeInto(window->se_limit, QStringLiteral("200"));
        EXPECT_EQ(AppSettings.wget_speed, 200);
    }
}

TEST_F(SettingsPages, RtmpTextsAreStoredAsTypedOnlyWhenTheFocusLeavesTheField)
{
    writeIni("[Rtmp]\nrtmpdump flashver=LNX 11,2,202,235\nrtmpdump player=http://127.0.0.1/old/player.swf\n");
    openShown();
    openSettings();
    clickButton("btngrp_rtmp");
    EXPECT_EQ(window->lbledt_flash->text(), QStringLiteral("LNX 11,2,202,235"));
    EXPECT_EQ(window->lbledt_player->text(), QStringLiteral("http://127.0.0.1/old/player.swf"));

    const QString player = QStringLiteral("http://127.0.0.1/new/player.swf");
    typeInto(window->lbledt_player, player);
    EXPECT_EQ(AppSettings.rtmpdump_player, QStringLiteral("http://127.0.0.1/old/player.swf"));
    QTest::keyClick(window->lbledt_player, Qt::Key_Return);
    EXPECT_EQ(AppSettings.rtmpdump_player, QStringLiteral("http://127.0.0.1/old/player.swf"));
    tabOut(window->lbledt_player);
    EXPECT_EQ(AppSettings.rtmpdump_player, player);

    typeInto(window->lbledt_flash, QStringLiteral(" WIN 9,0,0,0 "));
    QTest::mouseClick(window->lbledt_player, Qt::LeftButton);  // leaving by a click elsewhere
    EXPECT_EQ(AppSettings.rtmpdump_flashver, QStringLiteral(" WIN 9,0,0,0 "));

    shutDown();
    EXPECT_TRUE(iniHas(readIni(), "rtmpdump player=" + player.toUtf8())) << readIni().toStdString();
}

TEST_F(SettingsPages, APasswordTheKeyCannotOpenIsKeptUntilANewOneIsTyped)
{
    // Stored under a key this home does not have.
    const QByteArray stored = "sodium:" + QByteArray(64, 'A');
    writeIni("[Proxy]\nproxy using=1\nproxy password=" + stored + "\n");
    openShown();
    const QString log = window->m_log->toPlainText();
    EXPECT_EQ(log.count(QStringLiteral("[Warning] The stored proxy password cannot be opened")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(SecretBox::defaultKeyFilePath())) << log.toStdString();
    openSettings();
    clickButton("btngrp_proxy");
    EXPECT_TRUE(window->edtProxyPassword->text().isEmpty());
    // Leaving the field without a change keeps the stored one.
    window->edtProxyPasswordExit();
    shutDown();
    EXPECT_TRUE(iniHas(readIni(), "proxy password=" + stored)) << readIni().toStdString();

    // A new password replaces it.
    openShown();
    openSettings();
    clickButton("btngrp_proxy");
    window->edtProxyPassword->setText(QStringLiteral("fresh"));
    window->edtProxyPasswordExit();
    shutDown();
    EXPECT_FALSE(readIni().contains(stored)) << readIni().toStdString();
    EXPECT_TRUE(readIni().contains("proxy password=sodium:")) << readIni().toStdString();
}

TEST_F(SettingsPages, TheProxyPageShowsTheSettingsAndStoresEachFieldItsOwnWay)
{
    writeIni("[Proxy]\nproxy using=1\nproxy type=0\nproxy address=127.0.0.1\nproxy port=3128\n"
             "proxy username=alice\nproxy password=s3cret\n");
    openShown();
    openSettings();
    clickButton("btngrp_proxy");
    EXPECT_TRUE(window->chk_proxy->isChecked());
    EXPECT_EQ(window->cbProxyType->currentIndex(), 0);
    EXPECT_EQ(window->edtProxyAddress->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(window->medtproxyport->text(), QStringLiteral("3128"));
    EXPECT_EQ(window->edtProxyUsername->text(), QStringLiteral("alice"));
    EXPECT_EQ(window->edtProxyPassword->text(), QStringLiteral("s3cret"));
    EXPECT_FALSE(window->edtProxyPassword->displayText().contains(QStringLiteral("s3cret")));

    // An entry chosen by the program stores nothing; the user's choice is stored at once.
    window->cbProxyType->setCurrentIndex(1);
    EXPECT_FALSE(AppSettings.proxy_type);
    window->cbProxyType->setCurrentIndex(0);
    QTest::mouseClick(window->edtProxyAddress, Qt::LeftButton);
    QTest::keyClick(window->edtProxyAddress, Qt::Key_Backtab);
    ASSERT_TRUE(window->cbProxyType->hasFocus());
    QTest::keyClick(window->cbProxyType, Qt::Key_Down);
    EXPECT_EQ(window->cbProxyType->currentText(), QStringLiteral("SOCKS4"));
    EXPECT_TRUE(AppSettings.proxy_type);
    EXPECT_TRUE(iniHas(readIni(), "proxy type=0"));  // the file only at shutdown

    typeInto(window->edtProxyAddress, QStringLiteral(" 127.0.0.2 "));
    EXPECT_EQ(AppSettings.proxy_address, QStringLiteral("127.0.0.1"));
    tabOut(window->edtProxyAddress);
    EXPECT_EQ(AppSettings.proxy_address, QStringLiteral(" 127.0.0.2 "));

    clickBox(window->chk_proxy);
    EXPECT_FALSE(AppSettings.proxy_using);

    // The user name field is off for the user; whatever sets its text stores it.
    window->edtProxyUsername->setText(QStringLiteral("bob"));
    EXPECT_EQ(AppSettings.proxy_username, QStringLiteral("bob"));

    shutDown();
    const QByteArray ini = readIni();
    for (const char* line : {"proxy type=1", "proxy using=0", "proxy address= 127.0.0.2 ", "proxy username=bob"})
        EXPECT_TRUE(iniHas(ini, line)) << line << "\n" << ini.toStdString();
    EXPECT_FALSE(ini.contains("s3cret"));
}

TEST_F(SettingsPages, ThePasswordIsStoredWhenTheFocusLeavesIt)
{
    openShown();
    openSettings();
    clickButton("btngrp_proxy");
    window->edtProxyPassword->setEnabled(true);  // off in the window; the binding is still there
    typeInto(window->edtProxyPassword, QStringLiteral("pa ss"));
    EXPECT_TRUE(AppSettings.proxy_password.isEmpty());
    tabOut(window->edtProxyPassword);
    EXPECT_EQ(AppSettings.proxy_password, QStringLiteral("pa ss"));
}

TEST_F(SettingsPages, ThePortIsCheckedWhenTheFocusLeavesTheField)
{
    openShown();
    openSettings();
    clickButton("btngrp_proxy");
    const struct {
        const char* typed;
        int stored;
    } cases[] = {
        {"8080", 8080}, {"65535", 65535}, {"007", 7}, {"1", 1},
        {"65536", 0},   {"99999", 0},     {"", 0},    {"80a", 0},
    };
    for (const auto& c : cases) {
        AppSettings.proxy_port = 4321;
        typeInto(window->medtproxyport, QString::fromLatin1(c.typed));
        EXPECT_EQ(AppSettings.proxy_port, 4321) << c.typed;  // not while typing
        tabOut(window->medtproxyport);
        EXPECT_EQ(AppSettings.proxy_port, c.stored) << c.typed;
        EXPECT_EQ(window->medtproxyport->text(), QString::fromLatin1(c.typed));
    }
    // The page shows the stored port the next time.
    reshow("btngrp_proxy");
    EXPECT_EQ(window->medtproxyport->text(), QStringLiteral("0"));
}

TEST(ProxyPortCheck, UpToFiveDigitsUpTo65535AndNothingElse)
{
    const struct {
        const char* text;
        int port;
    } cases[] = {
        {"0", 0},     {"1", 1},         {"80", 80},    {"00080", 80}, {"65535", 65535},
        {"65536", 0}, {"99999", 0},     {"123456", 0}, {"", 0},       {"8a", 0},
        {" 80", 0},   {"80 ", 0},       {"-80", 0},    {"+80", 0},    {"8.0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkedProxyPort(QString::fromLatin1(c.text)), c.port) << '"' << c.text << '"';
    // Only the digits 0 to 9 count.
    EXPECT_EQ(checkedProxyPort(QStringLiteral("\uff18\uff10")), 0);
}

TEST_F(SettingsPages, ControlsThatArePutAwayStayAwayOnEveryPage)
{
    openShown();
    openSettings();
    for (const char* button : {"btngrp_main", "btngrp_http", "btngrp_rtmp", "btngrp_proxy", "btngrp_about"})
        clickButton(button);
    clickButton("btngrp_main");
    for (QWidget* w : {static_cast<QWidget*>(window->lbl_download_tries),
                       static_cast<QWidget*>(window->se_download_tries)}) {
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    clickButton("btngrp_proxy");
    for (QWidget* w : {static_cast<QWidget*>(window->lblProxyUsername), static_cast<QWidget*>(window->edtProxyUsername),
                       static_cast<QWidget*>(window->lblProxyPassword),
                       static_cast<QWidget*>(window->edtProxyPassword)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(window->edtProxyPassword->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsPages, TheAboutPageNamesTheProgramAndTheVersionOfTheInstalledTools)
{
    // A wget that answers like the real one, and an rtmpdump that is not there.
    const QString wget = programDir + QStringLiteral("tools/wget");
    test_env::writeFile(wget, "#!/bin/sh\necho \"GNU Wget 9.8.7 built on linux-gnu.\"\necho\necho \"-cares +digest\"\n");
    QFile::setPermissions(wget, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeIni("[Main]\nwget binary=tools/wget\nrtmpdump binary=tools/rtmpdump\n");
    openShown();
    EXPECT_TRUE(window->lbl_about->text().isEmpty());
    openSettings();
    auto* probe = window->findChild<QProcess*>(QStringLiteral("probe_wget"));
    EXPECT_EQ(probe, nullptr);  // nothing runs before the page is shown

    clickButton("btngrp_about");
    EXPECT_EQ(window->lbl_about->text(), QStringLiteral("Kovinta 0.1.9b"));
    EXPECT_TRUE(window->lbl_lnk_desc->text().startsWith(
        QStringLiteral("GUI-frontend for downloading RuTube videos: video pages and lists of videos (HLS), HTTP and RTMP links. ")));
    probe = window->findChild<QProcess*>(QStringLiteral("probe_wget"));
    ASSERT_NE(probe, nullptr);
    QSignalSpy answered(probe, &QProcess::finished);
    ASSERT_TRUE(answered.wait(30000));
    EXPECT_EQ(window->mmo_about->toPlainText().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("Icons: drawn for Kovinta."),
                           QStringLiteral("rtmpdump 2.4: GNU GPL version 2."),
                           QStringLiteral("GNU Wget 9.8.7: GNU GPL version 3 or later."),
                           QStringLiteral("FFmpeg 5.1: GNU GPL version 2 or later (as Debian builds it).")}));

    // Asked once: showing the page again starts no other probe and keeps the version.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    reshow("btngrp_about");
    EXPECT_EQ(window->findChild<QProcess*>(QStringLiteral("probe_wget")), nullptr);
    EXPECT_TRUE(window->mmo_about->toPlainText().contains(QStringLiteral("GNU Wget 9.8.7:")));
}

TEST(AboutCredits, TheVersionIsReadAfterTheToolsNameAndPutInPlaceOfTheOneInTheCredit)
{
    // First lines as wget 1.21.3 and rtmpdump 2.4 print them.
    EXPECT_EQ(toolVersionFromOutput(QStringLiteral("GNU Wget 1.21.3 built on linux-gnu.\n\n-cares +digest -gpgme\n"),
                                    QStringLiteral("wget")),
              QStringLiteral("1.21.3"));
    EXPECT_EQ(toolVersionFromOutput(QStringLiteral("RTMPDump v2.4\n(c) 2010 Andrej Stepanchuk, Howard Chu, The "
                                                   "Flvstreamer Team; license: GPL\nrtmpdump: This program..."),
                                    QStringLiteral("rtmpdump")),
              QStringLiteral("2.4"));
    EXPECT_TRUE(toolVersionFromOutput(QStringLiteral("sh: 1: wget: not found"), QStringLiteral("wget")).isEmpty());

    const struct {
        const char* line;
        const char* tool;
        const char* version;
        const char* result;
    } cases[] = {
        {"GNU Wget 1.21: GNU GPL version 3 or later.", "wget", "1.21.3",
         "GNU Wget 1.21.3: GNU GPL version 3 or later."},
        {"rtmpdump 2.4: GNU GPL version 2.", "rtmpdump", "2.5", "rtmpdump 2.5: GNU GPL version 2."},
        {"GNU Wget 1.21: GNU GPL версии 3 или более поздней.", "wget", "1.21.3",
         "GNU Wget 1.21.3: GNU GPL версии 3 или более поздней."},
        {"rtmpdump 2.4: GNU GPL version 2.", "wget", "1.21.3", "rtmpdump 2.4: GNU GPL version 2."},
        {"GNU Wget: GNU GPL version 3.0 or later.", "wget", "1.21.3", "GNU Wget: GNU GPL version 3.0 or later."},
        {"GNU Wget 1.21: GNU GPL version 3 or later.", "wget", "", "GNU Wget 1.21: GNU GPL version 3 or later."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(creditWithVersion(QString::fromUtf8(c.line), QString::fromLatin1(c.tool),
                                    QString::fromLatin1(c.version)),
                  QString::fromUtf8(c.result))
            << c.line;
}

// The toolkit rules the handlers rely on, on controls of their own.
class ControlEventRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form);
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(edit), static_cast<QWidget*>(other),
                           static_cast<QWidget*>(spin), static_cast<QWidget*>(list), static_cast<QWidget*>(pages)})
            layout->addWidget(w);
        spin->setRange(30, 1000);
        spin->setValue(200);
        list->addItems({QStringLiteral("HTTP"), QStringLiteral("SOCKS4")});
        pages->addWidget(first);
        pages->addWidget(second);
        events.onClick(box, [this] { ++clicks; });
        events.onChange(edit, [this] { ++changes; });
        events.onLeave(edit, [this] { ++leaves; });
        events.onChange(spin, [this] { spinChanges << spin->value(); });
        events.onLeave(spin, [this] { spinLeft << spin->text(); });
        events.onSelect(list, [this] { ++selections; });
        events.onShow(second, [this] { ++shows; });
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QWidget form;
    QCheckBox* box = new QCheckBox(QStringLiteral("box"));
    QLineEdit* edit = new QLineEdit;
    QLineEdit* other = new QLineEdit;
    QSpinBox* spin = new QSpinBox;
    QComboBox* list = new QComboBox;
    QStackedWidget* pages = new QStackedWidget;
    QWidget* first = new QWidget;
    QWidget* second = new QWidget;
    ControlEvents events;
    int clicks = 0;
    int changes = 0;
    int leaves = 0;
    int selections = 0;
    int shows = 0;
    QList<int> spinChanges;
    QStringList spinLeft;
};

TEST_F(ControlEventRules, ACheckStateSetToANewValueClicksAndToTheSameValueDoesNot)
{
    box->setChecked(true);
    box->setChecked(true);
    EXPECT_EQ(clicks, 1);
    box->setChecked(false);
    EXPECT_EQ(clicks, 2);
    clickBox(box);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(box->isChecked());
}

TEST_F(ControlEventRules, TextSetFromCodeChangesOnlyWhenItDiffersAndLeavingNeedsTheFocusToGo)
{
    edit->setText(QStringLiteral("a"));
    edit->setText(QStringLiteral("a"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(leaves, 0);

    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral("bc"));
    EXPECT_EQ(changes, 3);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(leaves, 0);
    // The whole window losing the focus, or a context menu taking it, is no leaving.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(edit, &out);
    }
    EXPECT_EQ(leaves, 0);
    tabOut(edit);
    EXPECT_EQ(leaves, 1);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(leaves, 2);
}

TEST_F(ControlEventRules, ASpinFieldHoldsCodeValuesWithinItsBoundsAndTheLeaveHandlerSeesTheCorrectedText)
{
    spin->setValue(5);
    spin->setValue(5000);
    EXPECT_EQ(spinChanges, (QList<int>{30, 1000}));
    spin->setValue(1000);
    EXPECT_EQ(spinChanges.size(), 2);

    typeInto(spin, QStringLiteral("7"));
    EXPECT_EQ(spinChanges.size(), 2);  // "7" is no value of the field yet
    tabOut(spin);
    EXPECT_EQ(spinLeft, QStringList{QStringLiteral("30")});
    EXPECT_EQ(spinChanges, (QList<int>{30, 1000, 30}));
}

TEST_F(ControlEventRules, AnEntrySelectedFromCodeRunsNothingAndTheUsersChoiceDoes)
{
    list->setCurrentIndex(1);
    list->setCurrentIndex(0);
    EXPECT_EQ(selections, 0);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(selections, 1);
}

TEST_F(ControlEventRules, APageIsShownEachTimeItBecomesVisible)
{
    EXPECT_EQ(shows, 0);
    pages->setCurrentWidget(second);
    EXPECT_EQ(shows, 1);
    pages->setCurrentWidget(second);
    EXPECT_EQ(shows, 1);
    pages->setCurrentWidget(first);
    pages->setCurrentWidget(second);
    EXPECT_EQ(shows, 2);
    // A page made current while its window is hidden is shown with the window.
    form.hide();
    pages->setCurrentWidget(first);
    pages->setCurrentWidget(second);
    EXPECT_EQ(shows, 2);
    form.show();
    EXPECT_EQ(shows, 3);
}

namespace {

// Text a control shows in full needs its size hint; a wrapped label its height for its width.
void expectShownInFull(QWidget* w)
{
    const std::string name = w->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        return;
    }
    const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
    const QSize needed = text ? w->sizeHint() : w->minimumSizeHint();
    EXPECT_GE(w->width(), needed.width()) << name;
    EXPECT_GE(w->height(), needed.height()) << name;
}

// The visible controls of `parent` lie inside it, each shown in full, none over another.
void expectLaidOutCleanly(QWidget* parent)
{
    QList<QWidget*> shown;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            shown << w;
    ASSERT_FALSE(shown.isEmpty()) << parent->objectName().toStdString();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(parent->rect().contains(shown[i]->geometry())) << shown[i]->objectName().toStdString();
        expectShownInFull(shown[i]);
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->objectName().toStdString() << " / " << shown[j]->objectName().toStdString();
    }
}

}  // namespace

// Run under Xvfb by tests/e2e/settings_pages_screenshots.sh, which sets
// KOVINTA_SCREENSHOTS to the folder the pictures go to.
TEST_F(SettingsPages, EveryPageFitsTheWindowAtItsDefaultSize)
{
    const struct {
        QByteArray ini;
        const char* suffix;
        bool defaultSize;  // Russian captions are longer: the window may grow to fit them
    } languages[] = {
        {"", "", true},
        {"[Main]\nlanguage=1\n", "_ru", false},
    };
    const QString pictures = qEnvironmentVariable("KOVINTA_SCREENSHOTS");
    for (const auto& language : languages) {
        AppSettings = TAppSettings{};
        writeIni(language.ini);
        open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (language.defaultSize) {
            EXPECT_EQ(window->size(), QSize(548, 333));
        } else {
            ASSERT_EQ(window->btngrp->button(4)->text(), QStringLiteral("О программе"));  // the language is on
        }
        openSettings();
        for (const char* button : {"btngrp_main", "btngrp_http", "btngrp_rtmp", "btngrp_proxy", "btngrp_about"}) {
            SCOPED_TRACE(std::string(button) + language.suffix);
            clickButton(button);
            QCoreApplication::processEvents();  // the page's layout is done on a posted request
            QWidget* page = window->pgc_settings->currentWidget();
            EXPECT_GE(page->height(), page->layout()->minimumSize().height());
            EXPECT_GE(page->width(), page->layout()->minimumSize().width());
            expectLaidOutCleanly(page);
            expectLaidOutCleanly(window->btngrp_panel);
            if (!pictures.isEmpty()) {
                QDir().mkpath(pictures);
                const QString file = pictures + QLatin1Char('/') + page->objectName() +
                                     QLatin1String(language.suffix) + QStringLiteral(".png");
                EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
            }
        }
        shutDown();
    }
}

// At the window's smallest size every label, drop-down and button of every page
// shows its whole text, in English and in Russian.
TEST_F(SettingsPages, NoControlIsCutAtTheWindowsMinimumSizeInEitherLanguage)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        writeIni("[Main]\nlanguage=" + QByteArray::number(language) + "\n");
        openShown();
        window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto check = [&](QWidget* page) {
            page->layout()->activate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QWidget* w : page->findChildren<QWidget*>()) {
                if (!w->isVisible())
                    continue;
                const auto* label = qobject_cast<QLabel*>(w);
                const bool control = (label && !label->wordWrap()) || qobject_cast<QComboBox*>(w) ||
                                     qobject_cast<QAbstractButton*>(w);
                if (!control || qobject_cast<QTabBar*>(w->parentWidget()))
                    continue;
                // A push button's hint holds the style's least width of a
                // button; a narrow one ("...") is cut only when its text is.
                int needed = w->sizeHint().width();
                if (const auto* button = qobject_cast<QPushButton*>(w))
                    needed = std::min(needed, button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')) +
                                                  2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin));
                EXPECT_GE(w->width(), needed) << page->objectName().toStdString() << ": " << w->objectName().toStdString()
                                              << " " << w->metaObject()->className();
            }
        };
        for (int tab = 0; tab < window->pgc->count(); ++tab) {
            window->pgc->setCurrentIndex(tab);
            if (window->pgc->currentWidget() == window->ts_settings) {
                for (int page = 0; page < window->pgc_settings->count(); ++page) {
                    window->pgc_settings->setCurrentIndex(page);
                    check(window->pgc_settings->currentWidget());
                }
            } else {
                check(window->pgc->currentWidget());
            }
        }
        shutDown();
    }
}

// A tiling desktop gives the window half of a 1024-pixel screen whatever its
// minimum size says: the Link page's every control, the browse button at the
// right edge included, must lie inside a window that narrow.
TEST_F(SettingsPages, TheLinkPageFitsAWindowHalfASmallScreenWide)
{
    constexpr int kHalfScreen = 512;
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        writeIni("[Main]\nlanguage=" + QByteArray::number(language) + "\n");
        openShown();
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(least.width(), kHalfScreen);
        window->resize(least);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window->pgc->setCurrentWidget(window->ts_link_download);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget* w : window->ts_link_download->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            const QRect inWindow(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(window->rect().contains(inWindow)) << w->objectName().toStdString();
        }
        shutDown();
    }
}
