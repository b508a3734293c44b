// The window's controls, found by name as the rest of the program finds them.
#include "window_fixture.h"

#include "window/image_list.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using WindowLayout = WindowTest;

TEST_F(WindowLayout, EveryNamedObjectExistsWithItsKind)
{
    open();
    const struct {
        const char* name;
        const char* kind;
    } objects[] = {
        {"pgc", "QTabWidget"}, {"ts_link_download", "QWidget"}, {"ts_settings", "QWidget"},
        {"spl_hor", "QSplitter"}, {"m_log", "QPlainTextEdit"}, {"advbar", "QStatusBar"},
        {"gprg", "QProgressBar"}, {"grp_rtmp", "QGroupBox"}, {"edt_ads", "QLineEdit"},
        {"lblFileName", "QLabel"}, {"lbl_get_name", "QLabel"}, {"lbl_get_name_brace", "QLabel"},
        {"edt_savename", "QComboBox"}, {"btn_download", "QPushButton"}, {"btn_stop", "QPushButton"},
        {"chk_topmost", "QCheckBox"}, {"btn_browse", "QPushButton"}, {"bvl_main", "QFrame"},
        {"bvl_main2", "QFrame"}, {"btngrp", "QButtonGroup"}, {"pgc_settings", "QStackedWidget"},
        {"ts_main", "QWidget"}, {"ts_http", "QWidget"}, {"ts_rtmp", "QWidget"}, {"ts_proxy", "QWidget"},
        {"ts_about", "QWidget"}, {"lbl_clp", "QLabel"}, {"chk_sniff_rutube", "QCheckBox"},
        {"chk_sniff_xml", "QCheckBox"}, {"chk_sniff_http", "QCheckBox"}, {"chk_sniff_rtmp", "QCheckBox"},
        {"lbl_link_action", "QLabel"}, {"chk_popup_on_link", "QCheckBox"}, {"chk_name_detect", "QCheckBox"},
        {"chk_autodownload", "QCheckBox"}, {"cb_lng", "QComboBox"}, {"chk_sysload", "QCheckBox"},
        {"chk_debug_mode", "QCheckBox"}, {"lbl_download_timeout", "QLabel"}, {"se_timeout", "QSpinBox"},
        {"lbl_timeout_sec", "QLabel"}, {"lbl_download_tries", "QLabel"}, {"se_download_tries", "QSpinBox"},
        {"lbl_hls_connections", "QLabel"}, {"se_hls_connections", "QSpinBox"}, {"hls_fetch", nullptr},
        {"lbl_video_quality", "QLabel"}, {"cmb_video_quality", "QComboBox"},
        {"chk_save_subtitles", "QCheckBox"}, {"chk_write_metadata", "QCheckBox"},
        {"chk_wget_speed_limit", "QCheckBox"}, {"se_limit", "QSpinBox"}, {"lbl_speed", "QLabel"},
        {"lbledt_flash", "QLineEdit"}, {"lbledt_player", "QLineEdit"}, {"chk_proxy", "QCheckBox"},
        {"lblProxyType", "QLabel"}, {"cbProxyType", "QComboBox"}, {"lblProxyAddress", "QLabel"},
        {"edtProxyAddress", "QLineEdit"}, {"lblProxyPort", "QLabel"}, {"medtproxyport", "QLineEdit"},
        {"lblProxyUsername", "QLabel"}, {"edtProxyUsername", "QLineEdit"}, {"lblProxyPassword", "QLabel"},
        {"edtProxyPassword", "QLineEdit"}, {"lbl_about", "QLabel"}, {"lbl_lnk_desc", "QLabel"},
        {"mmo_about", "QPlainTextEdit"}, {"doscom", nullptr},
        {"tray_main", "QSystemTrayIcon"}, {"pm_tray", "QMenu"}, {"pm_showhide", "QAction"},
        {"pm_settings", "QAction"}, {"Exit1", "QAction"}, {"pm_log", "QMenu"}, {"Copy1", "QAction"},
        {"Saveas1", "QMenu"}, {"Clipboard1", "QAction"}, {"File2", "QAction"}, {"Clear1", "QAction"},
        {"app_events1", nullptr}, {"tmr_autoname", "QTimer"}, {"il_tray", "ImageList"},
        {"il_pm_tray", "ImageList"},
    };
    for (const auto& o : objects) {
        const QList<QObject*> found = window->findChildren<QObject*>(QLatin1String(o.name));
        ASSERT_EQ(found.size(), 1) << o.name;
        if (o.kind) {
            EXPECT_STREQ(found.first()->metaObject()->className(), o.kind) << o.name;
        }
    }
}

TEST_F(WindowLayout, CaptionsAndTexts)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kovinta 0.1.9b"));
    EXPECT_EQ(window->objectName(), QStringLiteral("frm_main"));
    const struct {
        const char* name;
        const char* text;
    } captions[] = {
        {"btn_download", "Download"}, {"btn_stop", "Stop"}, {"chk_topmost", "Always on top"},
        {"btn_browse", "..."}, {"lblFileName", "Filename        ["}, {"lbl_get_name", "get name"},
        {"lbl_get_name_brace", "] :"}, {"lbl_clp", "Monitor clipboard for:"},
        {"chk_sniff_rutube", "Track's address"}, {"chk_sniff_xml", "File extensions (*.xml, *.flv, *.mp4)"},
        {"chk_sniff_http", "HTTP link"}, {"chk_sniff_rtmp", "RTMP link"},
        {"lbl_link_action", "When link is found:"}, {"chk_popup_on_link", "Popup main window"},
        {"chk_name_detect", "Detect filename"}, {"chk_autodownload", "Start downloading"},
        {"chk_sysload", "Run on system startup"}, {"chk_debug_mode", "Debug mode"},
        {"lbl_download_timeout", "Timeout: "}, {"lbl_timeout_sec", "sec."},
        {"lbl_download_tries", "Count of tries:"}, {"lbl_hls_connections", "HLS connections:"}, {"lbl_video_quality", "Video:"}, {"chk_save_subtitles", "Subtitles"}, {"chk_write_metadata", "Title and cover"}, {"chk_wget_speed_limit", "Limit download speed:"},
        {"lbl_speed", "KBytes/sec"}, {"chk_proxy", "Use proxy:"}, {"lblProxyType", "Type:"},
        {"lblProxyAddress", "Address:"}, {"lblProxyPort", "Port:"}, {"lblProxyUsername", "Username:"},
        {"lblProxyPassword", "Password:"}, {"lbledt_flash", "WIN 10,1,102,64"},
        {"lbledt_flash_label", "Flash version:"}, {"lbledt_player_label", "Path to player"},
        {"edt_ads_label", "Link:"}, {"medtproxyport", "0"},
    };
    for (const auto& c : captions) {
        QObject* object = window->findChild<QObject*>(QLatin1String(c.name));
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->property("text").toString(), QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(window->pgc->tabText(0), QStringLiteral("Link"));
    EXPECT_EQ(window->pgc->tabText(1), QStringLiteral("Settings"));
    QStringList buttons;
    for (QAbstractButton* b : window->btngrp->buttons())
        buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Main"), QStringLiteral("HTTP"), QStringLiteral("RTMP"),
                                    QStringLiteral("Proxy"), QStringLiteral("About")}));
    QStringList pages;
    for (int i = 0; i < window->pgc_settings->count(); ++i)
        pages << window->pgc_settings->widget(i)->objectName();
    EXPECT_EQ(pages, (QStringList{QStringLiteral("ts_main"), QStringLiteral("ts_http"), QStringLiteral("ts_rtmp"),
                                  QStringLiteral("ts_proxy"), QStringLiteral("ts_about")}));
    EXPECT_EQ(window->cbProxyType->itemText(0), QStringLiteral("HTTP"));
    EXPECT_EQ(window->cbProxyType->itemText(1), QStringLiteral("SOCKS4"));
    QStringList trayMenu;
    for (QAction* a : window->pm_tray->actions())
        trayMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(trayMenu,
              (QStringList{QStringLiteral("Hide"), QStringLiteral("Settings"), QStringLiteral("-"), QStringLiteral("Exit")}));
    EXPECT_EQ(window->pm_tray->defaultAction(), window->pm_showhide);
    QStringList logMenu;
    for (QAction* a : window->pm_log->actions())
        logMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(logMenu, (QStringList{QStringLiteral("-"), QStringLiteral("Copy selected"), QStringLiteral("Save log"),
                                    QStringLiteral("Clear"), QStringLiteral("-")}));
    EXPECT_EQ(window->Saveas1->actions().size(), 2);
}

TEST_F(WindowLayout, LimitsAndInitialStates)
{
    open();
    window->show();
    EXPECT_EQ(window->edt_ads->maxLength(), 200);
    EXPECT_EQ(window->edt_savename->maxVisibleItems(), 10);
    EXPECT_NE(window->edt_savename->focusPolicy() & Qt::TabFocus, 0);  // a tab stop like the others
    EXPECT_EQ(window->se_limit->minimum(), 30);
    EXPECT_EQ(window->se_limit->maximum(), 1000);
    EXPECT_EQ(window->se_limit->singleStep(), 5);
    EXPECT_EQ(window->se_limit->value(), 200);
    EXPECT_TRUE(window->btn_download->isDefault());
    EXPECT_FALSE(window->btn_stop->isEnabled());
    EXPECT_EQ(window->btn_stop->shortcut(), QKeySequence(Qt::Key_Escape));
    for (QWidget* w : {static_cast<QWidget*>(window->lbl_download_tries), static_cast<QWidget*>(window->se_download_tries)}) {
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    for (QWidget* w : {static_cast<QWidget*>(window->lblProxyUsername), static_cast<QWidget*>(window->edtProxyUsername),
                       static_cast<QWidget*>(window->lblProxyPassword), static_cast<QWidget*>(window->edtProxyPassword)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(window->edtProxyPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(window->tmr_autoname->isActive());
    EXPECT_EQ(window->gprg->minimum(), 0);
    EXPECT_EQ(window->gprg->maximum(), 100);
    EXPECT_EQ(window->gprg->value(), 0);
    EXPECT_FALSE(window->gprg->isTextVisible());
    EXPECT_EQ(window->gprg->parentWidget(), window->advbar_panel[0]);
    EXPECT_EQ(window->advbar_panel[0]->width(), 140);
    EXPECT_EQ(window->advbar_panel[1]->width(), 90);
    EXPECT_EQ(window->advbar_panel[2]->width(), 100);
    EXPECT_TRUE(window->m_log->isReadOnly());
    EXPECT_EQ(window->m_log->minimumHeight(), 40);
    EXPECT_GE(window->pgc->minimumHeight(), 100);
    EXPECT_FALSE(window->spl_hor->opaqueResize());
    EXPECT_FALSE(window->spl_hor->childrenCollapsible());
    EXPECT_EQ(window->pgc->currentWidget(), window->ts_link_download);
    EXPECT_EQ(window->il_tray->count(), 4);
}

TEST_F(WindowLayout, SaveDialogIsMadeOnFirstUseWithItsSettings)
{
    open();
    EXPECT_EQ(window->findChild<QFileDialog*>(QStringLiteral("dlg_savefile")), nullptr);
    QFileDialog* dialog = window->Save_dialog();
    EXPECT_EQ(window->findChild<QFileDialog*>(QStringLiteral("dlg_savefile")), dialog);
    EXPECT_EQ(window->Save_dialog(), dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("flv"));
    EXPECT_EQ(dialog->nameFilters().first(), QStringLiteral("FLV (*.flv *.iflv)"));
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
}

TEST_F(WindowLayout, LongTextCannotBeTyped)
{
    open();
    window->show();
    window->edt_ads->setFocus();
    QTest::keyClicks(window->edt_ads, QString(201, QLatin1Char('a')));
    EXPECT_EQ(window->edt_ads->text().size(), 200);
    window->edt_savename->setEditText(QString());
    QTest::keyClicks(window->edt_savename->lineEdit(), QString(300, QLatin1Char('b')));
    EXPECT_EQ(window->edt_savename->currentText(), QString(255, QLatin1Char('b')));

    // A longer path the program sets (a chosen file deep in the tree) is kept whole.
    const QString deep = QStringLiteral("/deep") + QStringLiteral("/x").repeated(300) + QStringLiteral("/clip.flv");
    window->edt_savename->setEditText(deep);
    EXPECT_EQ(window->edt_savename->currentText(), deep);
}

TEST_F(WindowLayout, ShrinkingKeepsTheLogAndPageControlMinimums)
{
    open();
    window->show();
    window->resize(200, 150);
    QCoreApplication::processEvents();
    EXPECT_GE(window->m_log->height(), 40);
    // As wide as the Link page needs: the window's least width is the pages'.
    EXPECT_GE(window->m_log->width(), window->ts_link_download->minimumSizeHint().width());
    window->spl_hor->setSizes({10, 1000});
    EXPECT_GE(window->pgc->height(), 100);
}
