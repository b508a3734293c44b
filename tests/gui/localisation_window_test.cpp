// The window's language: the shipped file at start-up and on a switch in
// cb_lng, start-up without a usable file, the toolkit's own texts, and how the
// entries of a language file reach the controls they name.
#include "qstring_printing.h"
#include "window_fixture.h"

#include "core/messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kCaption = u"Kovinta 0.1.9b"_s;
const QString kShippedData = QStringLiteral(KOVINTA_BINARY_DIR "/share/kovinta/");

// Compiles one readable source per language, in order, into `out` with lngc.
void compileLanguages(const QString& out, const QList<QByteArray>& sources)
{
    const QString dir = test_env::freshDir(u"lng-src"_s);
    QStringList args{u"-o"_s, out};
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString path = dir + u"/%1.txt"_s.arg(i);
        test_env::writeFile(path, sources[i]);
        args << path;
    }
    QProcess lngc;
    lngc.start(QStringLiteral(KOVINTA_LNGC), args);
    ASSERT_TRUE(lngc.waitForFinished(60000));
    ASSERT_EQ(lngc.exitCode(), 0) << lngc.readAllStandardError().toStdString();
}

QString toolkitCancel()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

QString memoLine(const QPlainTextEdit* memo, int line)
{
    return memo->document()->findBlockByNumber(line).text();
}

// A text of the window that the language file sets, read back as the user sees it.
struct ShownText {
    const char* what;
    std::function<QString(const Tfrm_main&)> read;
    QString english;
    QString russian;
};

const QList<ShownText>& shippedTexts()
{
    static const QList<ShownText> texts = {
        {"button", [](const Tfrm_main& w) { return w.btn_download->text(); }, u"Download"_s, u"Скачать"_s},
        {"label with blanks", [](const Tfrm_main& w) { return w.lblFileName->text(); }, u"Filename        ["_s,
         u"Имя файла     ["_s},
        {"edit's label", [](const Tfrm_main& w) { return w.edt_ads_label->text(); }, u"Link:"_s, u"Ссылка:"_s},
        {"flash edit's label", [](const Tfrm_main& w) { return w.lbledt_flash_label->text(); },
         u"Flash version:"_s, u"Версия Flash:"_s},
        {"hint", [](const Tfrm_main& w) { return w.btn_browse->toolTip(); },
         u"Left click: save as... / right click: folder"_s, u"Левый щелчок: сохранить как... / правый щелчок: папка"_s},
        {"tab", [](const Tfrm_main& w) { return w.pgc->tabText(0); }, u"Link"_s, u"Ссылка"_s},
        {"settings page", [](const Tfrm_main& w) { return w.ts_proxy->windowTitle(); }, u"Proxy"_s, u"Прокси"_s},
        {"page button", [](const Tfrm_main& w) { return w.btngrp->buttons().value(4)->text(); }, u"About"_s,
         u"О программе"_s},
        {"check box", [](const Tfrm_main& w) { return w.chk_sniff_http->text(); }, u"HTTP link"_s,
         u"HTTP-ссылками"_s},
        {"tray menu item", [](const Tfrm_main& w) { return w.Exit1->text(); }, u"Exit"_s, u"Выход"_s},
        {"submenu", [](const Tfrm_main& w) { return w.Saveas1->menuAction()->text(); }, u"Save log"_s,
         u"Сохранить журнал"_s},
        {"drop-down item", [](const Tfrm_main& w) { return w.cmb_video_quality->itemText(0); }, u"Best"_s,
         u"Лучшее"_s},
        {"memo line", [](const Tfrm_main& w) { return memoLine(w.mmo_about, 1); },
         u"rtmpdump 2.4: GNU GPL version 2."_s, u"rtmpdump 2.4: GNU GPL версии 2."_s},
    };
    return texts;
}

}  // namespace

class WindowLanguages : public WindowTest {
protected:
    // Picks entry `index` of cb_lng with the keyboard, as a user does.
    void pickLanguage(int index)
    {
        window->show();
        QTabBar* tabs = window->pgc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_TRUE(window->cb_lng->isVisible());
        window->cb_lng->setFocus();
        for (int guard = 0; window->cb_lng->currentIndex() != index && guard < 10; ++guard)
            QTest::keyClick(window->cb_lng, window->cb_lng->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(window->cb_lng->currentIndex(), index);
    }

    void expectTexts(bool russian)
    {
        for (const ShownText& text : shippedTexts())
            EXPECT_EQ(text.read(*window), russian ? text.russian : text.english) << text.what;
    }

    // A program folder with the user's own pattern file but no shipped data, so
    // that only a languages.lng written here can be found.
    Tfrm_main& openWithoutShippedData()
    {
        test_env::writeFile(programDir + u"regexp.txt"_s, test_env::readFile(kShippedData + u"regexp.txt"_s));
        ProgramFolder f = folder();
        f.shippedDirs.clear();
        window = std::make_unique<Tfrm_main>(Tfrm_main::Options{f, {}});
        return *window;
    }
};

TEST_F(WindowLanguages, ShippedFileSwitchesBetweenEnglishAndRussian)
{
    open();
    QComboBox* box = window->cb_lng;
    EXPECT_TRUE(box->isEnabled());
    ASSERT_EQ(box->count(), 2);
    // Each language named in itself, whichever is chosen.
    EXPECT_EQ(box->itemText(0), u"English"_s);
    EXPECT_EQ(box->itemData(0).toUInt(), 1033u);
    EXPECT_EQ(box->itemText(1), u"Русский"_s);
    EXPECT_EQ(box->itemData(1).toUInt(), 1049u);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(AppSettings.language, 0);
    expectTexts(false);
    EXPECT_EQ(window->windowTitle(), kCaption);
    // English keeps the toolkit's own texts.
    EXPECT_EQ(toolkitCancel(), u"Cancel"_s);

    collectLog();
    pickLanguage(1);
    EXPECT_EQ(AppSettings.language, 1);
    expectTexts(true);
    EXPECT_EQ(window->mmo_about->document()->blockCount(), 4);
    EXPECT_EQ(window->windowTitle(), kCaption);
    EXPECT_TRUE(logged.isEmpty());
    window->Log(Msg::OperationCanceled);
    EXPECT_EQ(logged, QStringList{messageText(Msg::OperationCanceled, true)});

    // The box still names each language in itself.
    EXPECT_EQ(box->itemText(0), u"English"_s);
    EXPECT_EQ(box->itemText(1), u"Русский"_s);

    // The toolkit's texts follow the language: dialog buttons, edit menus, the file dialog.
    EXPECT_EQ(toolkitCancel(), u"Отмена"_s);
    // The tab bars' scroll buttons, as a screen reader names them.
    const auto scrollNames = [&] {
        QStringList names;
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            for (QToolButton* button : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
                names << button->accessibleName();
        return names;
    };
    const QStringList russianScroll = scrollNames();
    EXPECT_TRUE(russianScroll.contains(u"Прокрутить влево"_s) && russianScroll.contains(u"Прокрутить вправо"_s))
        << russianScroll.join(u'|').toStdString();
    EXPECT_FALSE(russianScroll.contains(u"Scroll Left"_s) || russianScroll.contains(u"Scroll Right"_s))
        << russianScroll.join(u'|').toStdString();
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), u"Отмена"_s);
    std::unique_ptr<QMenu> menu(window->edt_ads->createStandardContextMenu());
    QStringList menuTexts;
    for (const QAction* action : menu->actions())
        menuTexts << action->text().section(u'\t', 0, 0);
    EXPECT_TRUE(menuTexts.contains(u"&Копировать"_s)) << menuTexts.join(u'|').toStdString();
    EXPECT_TRUE(menuTexts.contains(u"Выделить всё"_s)) << menuTexts.join(u'|').toStdString();
    QFileDialog* dialog = window->Save_dialog();
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName), u"&Имя файла:"_s);
    EXPECT_EQ(dialog->labelText(QFileDialog::Reject), u"Отмена"_s);

    pickLanguage(0);
    EXPECT_EQ(AppSettings.language, 0);
    expectTexts(false);
    EXPECT_EQ(window->windowTitle(), kCaption);
    EXPECT_EQ(toolkitCancel(), u"Cancel"_s);
    window->Log(Msg::OperationCanceled);
    EXPECT_EQ(logged.last(), messageText(Msg::OperationCanceled, false));
}

TEST_F(WindowLanguages, RussianSettingStartsInRussianUntilTheWindowGoes)
{
    writeIni("[Main]\nlanguage=1\n");
    open();
    EXPECT_EQ(window->cb_lng->currentIndex(), 1);
    EXPECT_EQ(AppSettings.language, 1);
    expectTexts(true);
    EXPECT_EQ(window->windowTitle(), kCaption);
    EXPECT_EQ(toolkitCancel(), u"Отмена"_s);

    shutDown();
    EXPECT_EQ(toolkitCancel(), u"Cancel"_s);
}

// The third language is stored as its position, 2; the settings read any
// non-zero value back as 1, which starts the window in Russian.
TEST_F(WindowLanguages, ThirdLanguageIsStoredAsTwoAndComesBackAsRussian)
{
    compileLanguages(programDir + u"languages.lng"_s,
                     {"lcid = 1033\n[class Tfrm_main]\nfrm_main-Caption = Window\nbtn_download-Caption = Get\n",
                      "lcid = 1049\n[class Tfrm_main]\nfrm_main-Caption = Окно\nbtn_download-Caption = Взять\n",
                      "lcid = 4096\n[class Tfrm_main]\nfrm_main-Caption = Third\nbtn_download-Caption = Take\n"});
    open();
    ASSERT_EQ(window->cb_lng->count(), 3);
    EXPECT_EQ(window->cb_lng->itemText(2), u"<unknown>"_s);
    EXPECT_EQ(window->cb_lng->itemData(2).toUInt(), 4096u);
    EXPECT_EQ(window->btn_download->text(), u"Get"_s);
    EXPECT_EQ(window->windowTitle(), kCaption);

    pickLanguage(2);
    EXPECT_EQ(AppSettings.language, 2);
    EXPECT_EQ(window->btn_download->text(), u"Take"_s);
    EXPECT_EQ(window->windowTitle(), kCaption);  // the file's caption is not the program's
    shutDown();
    EXPECT_TRUE(readIni().contains("\nlanguage=2\n")) << readIni().toStdString();

    open();
    EXPECT_EQ(AppSettings.language, 1);
    EXPECT_EQ(window->cb_lng->currentIndex(), 1);
    EXPECT_EQ(window->btn_download->text(), u"Взять"_s);
    EXPECT_EQ(window->windowTitle(), kCaption);
}

TEST_F(WindowLanguages, WithoutAUsableFileTheBoxIsOffAndTheWindowEnglish)
{
    struct Case {
        const char* name;
        QByteArray ini;
        std::function<void(const QString& file)> makeFile;
        int listed;
    };
    const QList<Case> cases = {
        {"no file", "", [](const QString&) {}, 0},
        {"not a module", "", [](const QString& file) { test_env::writeFile(file, QByteArray(4096, 'M')); }, 0},
        {"without the chosen language", "[Main]\nlanguage=1\n",
         [](const QString& file) {
             compileLanguages(file, {"lcid = 1033\n[class Tfrm_main]\nbtn_download-Caption = Get\n"});
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        writeIni(c.ini);
        c.makeFile(programDir + u"languages.lng"_s);
        openWithoutShippedData();
        EXPECT_FALSE(window->cb_lng->isEnabled());
        EXPECT_EQ(window->cb_lng->count(), c.listed);
        EXPECT_EQ(window->cb_lng->currentIndex(), -1);
        EXPECT_EQ(window->btn_download->text(), u"Download"_s);
        EXPECT_EQ(window->edt_ads_label->text(), u"Link:"_s);
        EXPECT_EQ(window->windowTitle(), kCaption);
        EXPECT_EQ(window->m_log->toPlainText(), QString());
        EXPECT_EQ(toolkitCancel(), u"Cancel"_s);
        shutDown();
    }
}

TEST_F(WindowLanguages, EntriesReachTheControlsTheyName)
{
    writeIni("[save]\n0=" + saveDir.toUtf8() + "\n");
    compileLanguages(
        programDir + u"languages.lng"_s,
        {"lcid = 1033\n"
         "[class QMainWindow]\n"
         "btn_download-Caption = Base\n"
         "btn_stop-Caption = Halt\n"
         "[class Tfrm_main]\n"
         "pgc-NoSuchProperty = skipped\n"
         "BTN_DOWNLOAD-caption = Fetch\n"
         "advbar-Panels<1>.Text = middle\n"
         "advbar-Panels<3>.Text = outside\n"
         "btngrp-Items<2>.Caption = Rtmp!\n"
         "btngrp-Items<x>.Caption = not a number\n"
         "lbledt_player-EditLabel.Caption = Player:\n"
         "se_limit-EditLabel.Caption = no label\n"
         "ts_link_download-Caption = Get\n"
         "Saveas1-Caption = Keep log\n"
         "chk_topmost-Hint = Stays above the others\n"
         "edt_ads-placeholderText = paste a link\n"
         "mmo_about-Lines(0) = the list itself\n"
         "mmo_about-Lines(1).Strings = second\n"
         "mmo_about-Lines(4).Strings = past the end\n"
         "btn_browse-Caption.Text = a text is no object\n"
         "lbl_speed-Caption = \"\"\n"
         "frm_main-Caption = Other\n"
         "frm_main-windowTitle = Other\n",
         // Russian has a text the English lacks: English leaves it alone.
         "lcid = 1049\n"
         "[class Tfrm_main]\n"
         "chk_debug_mode-Caption = Режим отладки\n"
         // The save box has its recent folder only after start-up.
         "edt_savename-Items(0) = the list itself\n"});
    open();

    EXPECT_EQ(window->btn_download->text(), u"Fetch"_s);  // the own class's entry comes last and wins
    EXPECT_EQ(window->btn_stop->text(), u"Halt"_s);       // a base class's entry
    EXPECT_EQ(window->advbar_panel[1]->text(), u"middle"_s);
    EXPECT_EQ(window->btngrp->buttons().value(2)->text(), u"Rtmp!"_s);
    EXPECT_EQ(window->btngrp->buttons().value(0)->text(), u"Main"_s);
    EXPECT_EQ(window->lbledt_player_label->text(), u"Player:"_s);
    EXPECT_EQ(window->pgc->tabText(0), u"Get"_s);
    EXPECT_EQ(window->Saveas1->title(), u"Keep log"_s);
    EXPECT_EQ(window->chk_topmost->toolTip(), u"Stays above the others"_s);
    EXPECT_EQ(window->edt_ads->placeholderText(), u"paste a link"_s);
    EXPECT_EQ(window->mmo_about->toPlainText(),
              u"Icons: drawn for Kovinta.\nsecond\nGNU Wget 1.21: GNU GPL version 3 or later.\n"
              u"FFmpeg 5.1: GNU GPL version 2 or later (as Debian builds it)."_s);
    EXPECT_EQ(window->btn_browse->text(), u"..."_s);
    EXPECT_EQ(window->lbl_speed->text(), QString());  // an empty text empties
    EXPECT_EQ(window->chk_debug_mode->text(), u"Debug mode"_s);
    EXPECT_EQ(window->windowTitle(), kCaption);

    // A switch writes only what the new language has texts for; the rest keeps
    // the texts of the language before.
    pickLanguage(1);
    EXPECT_EQ(window->chk_debug_mode->text(), u"Режим отладки"_s);
    EXPECT_EQ(window->btn_download->text(), u"Fetch"_s);  // Russian has no text for it: kept
    ASSERT_EQ(window->edt_savename->count(), 1);
    EXPECT_EQ(window->edt_savename->itemText(0), saveDir);
    EXPECT_EQ(window->windowTitle(), kCaption);
}

// Without texts for the window's own class nothing of the window changes, not
// even from its base classes, but the toolkit's texts still come from the file.
TEST_F(WindowLanguages, FileWithoutTheWindowsClassOnlyTranslatesTheToolkit)
{
    compileLanguages(programDir + u"languages.lng"_s,
                     {"lcid = 1033\n[class QMainWindow]\nbtn_download-Caption = Base\n[strings]\n65012 = Abbrechen\n"});
    open();
    EXPECT_TRUE(window->cb_lng->isEnabled());
    EXPECT_EQ(window->cb_lng->currentIndex(), 0);
    EXPECT_EQ(window->btn_download->text(), u"Download"_s);
    EXPECT_EQ(toolkitCancel(), u"Abbrechen"_s);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), u"OK"_s);  // not in the file: Qt's own
}
