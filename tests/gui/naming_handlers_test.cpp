// The save location: the recent folders at start-up, the browse button and the
// shortcuts with their two choosers, and the fallback file name.
#include "window_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// The chooser the window shows now, or null.
QFileDialog* shownChooser(const Tfrm_main& window)
{
    if (window.dlg_savefile && window.dlg_savefile->isVisible())
        return window.dlg_savefile;
    if (window.dlg_browsefolder && window.dlg_browsefolder->isVisible())
        return window.dlg_browsefolder;
    return nullptr;
}

// Answers a shown chooser as a user would: picks `path` and confirms.
void choose(QFileDialog* dialog, const QString& path)
{
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, the dialog's own checks included
}

}  // namespace

class NamingHandlers : public WindowTest {
protected:
    Tfrm_main& openShown()
    {
        open();
        window->show();
        return *window;
    }
};

TEST_F(NamingHandlers, RecentFoldersAreReadUpToTheirCountAndStaleOnesSkipped)
{
    const QString a = test_env::freshDir(QStringLiteral("a")) + QLatin1Char('/');
    const QString c = test_env::freshDir(QStringLiteral("c")) + QLatin1Char('/');
    const QString far = test_env::freshDir(QStringLiteral("far")) + QLatin1Char('/');
    // Four entries: keys 0 to 3 are consulted, so key 5 never is; key 1 is gone, key 3 missing.
    writeIni("[save]\n0=" + a.toUtf8() + "\n1=/no/such/folder/\n5=" + far.toUtf8() + "\n2=" + c.toUtf8() + "\n");
    open();
    ASSERT_EQ(window->edt_savename->count(), 2);
    EXPECT_EQ(window->edt_savename->itemText(0), a);
    EXPECT_EQ(window->edt_savename->itemText(1), c);
    EXPECT_EQ(window->edt_savename->currentText(), a);
}

TEST_F(NamingHandlers, ShortcutsAndMouseButtonsOpenTheirChooserInTheInterfaceLanguage)
{
    openShown();
    const struct {
        const char* what;
        std::function<void()> trigger;
        bool saveDialog;
    } cases[] = {
        {"Ctrl+S", [&] { QTest::keyClick(window->edt_ads, Qt::Key_S, Qt::ControlModifier); }, true},
        {"Ctrl+Alt+S", [&] { QTest::keyClick(window->edt_ads, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); },
         true},
        {"Ctrl+Shift+S",
         [&] { QTest::keyClick(window->edt_ads, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); }, false},
        {"left button", [&] { QTest::mouseClick(window->btn_browse, Qt::LeftButton); }, true},
        {"right button", [&] { QTest::mouseClick(window->btn_browse, Qt::RightButton); }, false},
        {"Space on the button", [&] { QTest::keyClick(window->btn_browse, Qt::Key_Space); }, true},
    };
    for (const std::uint8_t language : {0, 1}) {
        AppSettings.language = language;
        for (const auto& c : cases) {
            c.trigger();
            QFileDialog* shown = shownChooser(*window);
            ASSERT_NE(shown, nullptr) << c.what;
            EXPECT_EQ(shown, c.saveDialog ? window->dlg_savefile : window->dlg_browsefolder) << c.what;
            const QString title = c.saveDialog ? (language ? QStringLiteral("Сохранить как...")
                                                           : QStringLiteral("Save as..."))
                                               : (language ? QStringLiteral("Выбор директории:")
                                                           : QStringLiteral("Select directory:"));
            EXPECT_EQ(shown->windowTitle(), title) << c.what;
            EXPECT_TRUE(shown->isModal()) << c.what;
            shown->reject();
        }
    }

    // The middle button, Ctrl+Shift+D and plain S open nothing.
    QTest::mouseClick(window->btn_browse, Qt::MiddleButton);
    QTest::keyClick(window->edt_ads, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window->edt_ads, Qt::Key_S);
    EXPECT_EQ(shownChooser(*window), nullptr);
}

TEST_F(NamingHandlers, TheSaveDialogPutsTheChosenFileIntoTheField)
{
    openShown();
    const QString before = window->edt_savename->currentText();
    QTest::keyClick(window->edt_ads, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(shownChooser(*window), window->dlg_savefile);
    window->dlg_savefile->reject();
    EXPECT_EQ(window->edt_savename->currentText(), before);

    const QString target = test_env::freshDir(QStringLiteral("target")) + QStringLiteral("/my clip.flv");
    QTest::mouseClick(window->btn_browse, Qt::LeftButton);
    choose(shownChooser(*window), target);
    EXPECT_EQ(window->edt_savename->currentText(), target);
    EXPECT_EQ(shownChooser(*window), nullptr);

    // Used again, the dialog still hands its choice over.
    const QString second = test_env::freshDir(QStringLiteral("second")) + QStringLiteral("/other.flv");
    QTest::keyClick(window->edt_ads, Qt::Key_S, Qt::ControlModifier);
    choose(shownChooser(*window), second);
    EXPECT_EQ(window->edt_savename->currentText(), second);
}

TEST_F(NamingHandlers, TheFolderBrowserKeepsTheFileNameOnlyWhenAsked)
{
    openShown();
    const QString chosen = test_env::freshDir(QStringLiteral("chosen"));
    const QString old = test_env::freshDir(QStringLiteral("old"));
    const struct {
        bool preserve;
        QString field;
        QString expected;
    } cases[] = {
        {true, old + QStringLiteral("/clip.flv"), chosen + QStringLiteral("/clip.flv")},
        {false, old + QStringLiteral("/clip.flv"), chosen + QLatin1Char('/')},
        {true, old + QLatin1Char('/'), chosen + QLatin1Char('/')},
        {true, QStringLiteral("bare.flv"), chosen + QStringLiteral("/bare.flv")},
    };
    for (const auto& c : cases) {
        AppSettings.preserve_filenames = c.preserve;
        window->edt_savename->setEditText(c.field);
        QTest::keyClick(window->edt_ads, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(shownChooser(*window), window->dlg_browsefolder) << c.field.toStdString();
        choose(window->dlg_browsefolder, chosen);
        EXPECT_EQ(window->edt_savename->currentText(), c.expected) << c.field.toStdString();
    }

    // Cancelled: the field stays as it was.
    window->edt_savename->setEditText(old + QStringLiteral("/keep.flv"));
    QTest::mouseClick(window->btn_browse, Qt::RightButton);
    ASSERT_EQ(shownChooser(*window), window->dlg_browsefolder);
    window->dlg_browsefolder->reject();
    EXPECT_EQ(window->edt_savename->currentText(), old + QStringLiteral("/keep.flv"));
}

TEST_F(NamingHandlers, TheChoosersOpenInTheFieldsFolderElseTheSaveFolder)
{
    openShown();
    const QString there = test_env::freshDir(QStringLiteral("there"));
    const struct {
        QString field;
        QString folder;
    } cases[] = {
        {there + QStringLiteral("/clip.flv"), there},
        {there + QLatin1Char('/'), there},
        {QStringLiteral("bare.flv"), saveDir},
        {QStringLiteral("/no/such/folder/clip.flv"), saveDir},
    };
    for (const auto& c : cases) {
        for (const bool saveDialog : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.field.toStdString() << (saveDialog ? " save" : " folder"));
            window->edt_savename->setEditText(c.field);
            QTest::keyClick(window->edt_ads, Qt::Key_S,
                            saveDialog ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            QFileDialog* shown = shownChooser(*window);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(QDir(shown->directory()).canonicalPath(), QDir(c.folder).canonicalPath());
            shown->reject();
        }
    }
}

TEST_F(NamingHandlers, TheSaveDialogOffersMp4ForTodaysVideoLinks)
{
    openShown();
    const struct {
        QString link;
        QString filter;
        QString suffix;
    } cases[] = {
        {QStringLiteral("https://rutube.ru/video/0123456789abcdef0123456789abcdef/"), QStringLiteral("MP4 (*.mp4)"),
         QStringLiteral("mp4")},
        {QStringLiteral("http://rutube.ru/tracks/1.html?v=0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0"),
         QStringLiteral("FLV (*.flv *.iflv)"), QStringLiteral("flv")},
        {QString(), QStringLiteral("FLV (*.flv *.iflv)"), QStringLiteral("flv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        window->edt_ads->setText(c.link);
        QTest::keyClick(window->edt_ads, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(shownChooser(*window), window->dlg_savefile);
        EXPECT_EQ(window->dlg_savefile->nameFilters(), (QStringList{c.filter, QStringLiteral("All files (*)")}));
        EXPECT_EQ(window->dlg_savefile->selectedNameFilter(), c.filter);
        EXPECT_EQ(window->dlg_savefile->defaultSuffix(), c.suffix);
        window->dlg_savefile->reject();
    }
}

TEST_F(NamingHandlers, ARequestWhoseLinkHoldsNoIdAndNoTypedNameLogsTheError)
{
    open();
    // Of the descriptor kind, but its id is not the lower-case kind a name is made of.
    const QString link = QStringLiteral("http://bl.rutube.ru/SHOUTING0F1E2D3C4B5A69788796A5B4.xml");
    const QString folder = QDir::tempPath() + QLatin1Char('/');
    const QStringList startLog = window->m_log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    EXPECT_EQ(window->Request_download(link, folder), Tfrm_main::RequestEnd::NotStarted);
    AppSettings.language = 1;
    EXPECT_EQ(window->Request_download(link, folder), Tfrm_main::RequestEnd::NotStarted);
    EXPECT_EQ(window->m_log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (startLog + QStringList{QStringLiteral("[Error] Error while trying to get filename"),
                                      QStringLiteral("[Ошибка] Невозможно получить имя файла")}));
}
