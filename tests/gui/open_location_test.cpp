// Opening a folder or a file with the desktop's program: what is opened, and an
// error line in the log when the desktop has no program for it.
#include "desktop_fixture.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>

class OpenLocation : public DesktopTest {};

TEST_F(OpenLocation, TheSaveFolderOpensWithTheDesktopsProgramOrTheLogSaysWhyNot)
{
    const struct {
        const char* what;
        int language;
        bool openerWorks;
        const char* error;  // the log's last line; empty: no error logged
    } cases[] = {
        {"opened", 0, true, ""},
        {"no program", 0, false, "[Error] Could not open %1: the desktop has no program for it."},
        {"no program, Russian", 1, false, "[Ошибка] Не удалось открыть %1: на рабочем столе нет программы для него."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openerWorks = c.openerWorks;
        opened.clear();
        openDesktop();
        AppSettings.language = static_cast<std::uint8_t>(c.language);
        const QString folder = saveDir + QStringLiteral("sub/");
        QDir().mkpath(folder);  // Ctrl+D opens only a folder that exists
        window->edt_savename->setEditText(folder + QStringLiteral("clip.mp4"));
        const qsizetype linesBefore = logLines().size();

        window->FormKeyDown(Qt::Key_D, Qt::ControlModifier);  // Ctrl+D: open the save folder
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened.front().isLocalFile()) << opened.front().toString().toStdString();
        EXPECT_EQ(QDir::cleanPath(opened.front().toLocalFile()), QDir::cleanPath(folder));
        const QStringList lines = logLines().mid(linesBefore);
        if (*c.error)
            EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.error).arg(opened.front().toLocalFile())});
        else
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        shutDown();
    }
}

TEST_F(OpenLocation, AFileOpensItselfNotItsFolder)
{
    openDesktop();
    const QString file = saveDir + QStringLiteral("clip.mp4");
    window->Open_file(file);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(file));

    openerWorks = false;
    window->Open_file(file);
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_EQ(logLines().last(),
              QStringLiteral("[Error] Could not open %1: the desktop has no program for it.").arg(file));
}

// A double click on a done entry of the queue opens its file; on any other
// entry it opens nothing.
TEST_F(OpenLocation, ADoubleClickOnADoneQueueEntryOpensItsFile)
{
    const QString done = saveDir + QStringLiteral("clip.mp4");
    const QString failed = saveDir + QStringLiteral("other.mp4");
    test_env::writeFile(programDir + QStringLiteral("queue.txt"),
                        "kovinta queue 1\n"
                        "done\thttps://rutube.ru/video/1/\t" + done.toUtf8() + "\t\n"
                        "failed\thttps://rutube.ru/video/2/\t" + failed.toUtf8() + "\t[Error] x\n");
    openDesktop();
    window->pgc->setCurrentWidget(window->ts_queue);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTableView* view = window->tbl_queue;
    const auto doubleClick = [view](int row) {
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        // A double click's first press comes as a click of its own.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(1);
    EXPECT_TRUE(opened.empty());
    doubleClick(0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(done));
}
