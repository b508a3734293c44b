// Start-up, the log, the shortcuts and shutdown of the window.
#include "window_fixture.h"

#include "core/run_state.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <QtTest/qtestspontaneevent.h>

namespace {

QStringList logText(const Tfrm_main& window)
{
    return window.m_log->toPlainText().split(QLatin1Char('\n'));
}

// Records the folders the window asks the desktop to open instead of opening them.
class OpenedUrls final : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public Q_SLOTS:
    void open(const QUrl& url) { paths << url.toLocalFile(); }
};

// The window manager's close button: a close event from the desktop, which Qt
// marks spontaneous. True when the window let itself be closed.
bool pressCloseButton(Tfrm_main& window)
{
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    // As QTest hands its input over: sendEvent() would make it our own again.
    QCoreApplication::instance()->notify(&window, &event);
    return event.isAccepted();
}

// The question on screen, if any (an answered one goes at the next event loop pass).
QMessageBox* quitQuestion(const Tfrm_main& window)
{
    for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("dlg_quit_busy")))
        if (box->isVisible())
            return box;
    return nullptr;
}

}  // namespace

using WindowLifecycle = WindowTest;

// Closing with a download under way: a tool that runs until it is stopped.
class ClosingWhileBusy : public WindowTest {
protected:
    void useSleepingTool()
    {
        const QString tool = test_env::freshDir(QStringLiteral("tools")) + QStringLiteral("/wget");
        test_env::writeFile(tool, "#!/bin/sh\nsleep 60\n");
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        AppSettings.wget_binary = tool;
    }
    void startDownload()
    {
        useSleepingTool();
        const QString link = QStringLiteral("http://video-1-12.rutube.ru/vol3/movies/0f/b4/"
                                            "0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0-1.flv?e=1");
        ASSERT_EQ(window->Request_download(link, saveDir + QStringLiteral("clip")), Tfrm_main::RequestEnd::ToolStarted);
        ASSERT_TRUE(window->Download_busy());
    }
    // queue.txt with one entry waiting for its turn (nothing runs until the
    // window's first pass of the event loop).
    void writeWaitingEntry()
    {
        test_env::writeFile(programDir + QStringLiteral("queue.txt"),
                            "kovinta queue 1\nwaiting\thttp://video-1-12.rutube.ru/vol3/movies/0f/b4/"
                            "0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0-1.flv?e=1\t" +
                                saveDir.toUtf8() + "clip\t\n");
    }
};

// No keeps the window and the work; Yes closes as the close button always did:
// the download is stopped, a waiting entry stays in queue.txt for the next start.
TEST_F(ClosingWhileBusy, TheCloseButtonAsksAndOnlyYesCloses)
{
    const struct {
        const char* what;
        bool download;  // else an entry waits in the queue
        int language;
        QString question;
        QString yes;
        QString no;
    } cases[] = {
        {"a download runs", true, 0, QStringLiteral("A download is running. Quit and stop it?"), QStringLiteral("&Yes"),
         QStringLiteral("&No")},
        {"an entry waits, Russian", false, 1, QStringLiteral("Идёт загрузка. Выйти и остановить её?"),
         QStringLiteral("&Да"), QStringLiteral("&Нет")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni("[Main]\nlanguage=" + QByteArray::number(c.language) + "\n");
        if (!c.download)
            writeWaitingEntry();
        open();
        window->show();
        useSleepingTool();
        if (c.download)
            startDownload();

        EXPECT_FALSE(pressCloseButton(*window));
        QMessageBox* box = quitQuestion(*window);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isModal());
        EXPECT_EQ(box->text(), c.question);
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), c.yes);
        EXPECT_EQ(box->button(QMessageBox::No)->text(), c.no);
        // Pressed again while it is up: the one question stays.
        EXPECT_FALSE(pressCloseButton(*window));
        EXPECT_EQ(window->findChildren<QMessageBox*>(QStringLiteral("dlg_quit_busy")).size(), 1);

        box->button(QMessageBox::No)->click();
        EXPECT_EQ(quitQuestion(*window), nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Download_busy(), c.download);
        EXPECT_EQ(window->downloadQueue().count(), c.download ? 0 : 1);

        EXPECT_FALSE(pressCloseButton(*window));
        ASSERT_NE(quitQuestion(*window), nullptr);
        quitQuestion(*window)->button(QMessageBox::Yes)->click();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(waitUntil([this] { return !window->Download_busy() && !RunState.http_download_running; }));
        if (!c.download) {
            window->Flush_queue_file();
            EXPECT_TRUE(test_env::readFile(programDir + QStringLiteral("queue.txt")).contains("\nwaiting\t"));
        }
        shutDown();
        RunState = TRunState{};
    }
}

// Without work under way, with "minimize on close", and at a desktop logout
// (the application's quit closes the windows) nothing is asked.
TEST_F(ClosingWhileBusy, NothingIsAskedWhenIdleMinimizingOrLoggingOut)
{
    open();
    window->show();
    EXPECT_TRUE(pressCloseButton(*window));
    EXPECT_EQ(quitQuestion(*window), nullptr);
    shutDown();

    writeIni("[Other]\nminimize on close=1\n");
    open();
    window->show();
    startDownload();
    EXPECT_FALSE(pressCloseButton(*window));
    EXPECT_EQ(quitQuestion(*window), nullptr);
    EXPECT_TRUE(window->Download_busy());
    shutDown();
    RunState = TRunState{};

    writeIni("[Other]\nminimize on close=0\n");
    open();
    window->show();
    startDownload();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_EQ(quitQuestion(*window), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(waitUntil([this] { return !window->Download_busy(); }));
}

TEST_F(WindowLifecycle, SaveLocationStartsAtTheLastFolderOrTheDefault)
{
    open();
    EXPECT_EQ(window->edt_savename->currentText(), saveDir);
    EXPECT_EQ(window->edt_savename->count(), 0);
    shutDown();

    const QString recent = test_env::freshDir(QStringLiteral("recent")) + QLatin1Char('/');
    writeIni("[save]\n0=" + recent.toUtf8() + "\n1=/no/such/folder/\n");
    open();
    EXPECT_EQ(window->edt_savename->currentText(), recent);
    EXPECT_EQ(window->edt_savename->count(), 1);
}

TEST_F(WindowLifecycle, LogSplitsLinesAndShowsTheNewest)
{
    open();
    window->resize(548, 333);
    window->show();
    window->Log(QStringLiteral("first"));
    window->Log(QStringLiteral("a\r\nb\r\nc"));
    window->Log(QStringLiteral("d\ne"));
    EXPECT_EQ(logText(*window), (QStringList{QStringLiteral("first"), QStringLiteral("a"), QStringLiteral("b"),
                                             QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
    for (int i = 0; i < 200; ++i)
        window->Log(QStringLiteral("line %1").arg(i));
    QCoreApplication::processEvents();
    // The log has scrolled, and the newest line lies inside the visible area.
    EXPECT_GT(window->m_log->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(window->m_log->textCursor().atEnd());
    const QRect newest = window->m_log->cursorRect(window->m_log->textCursor());
    EXPECT_TRUE(window->m_log->viewport()->rect().contains(newest)) << newest.y();
}

TEST_F(WindowLifecycle, MessagesFollowTheLanguageAtTheMomentOfLogging)
{
    open();
    QStringList echoed;
    window->setLogEcho([&](const QString& line) { echoed << line; });
    window->app_events1Exception(QStringLiteral("boom"));
    AppSettings.language = 1;
    window->app_events1Exception(QStringLiteral("бум"));
    EXPECT_EQ(echoed, (QStringList{QStringLiteral("[Critical error] boom"),
                                   QStringLiteral("[Критическая ошибка] бум")}));
    EXPECT_EQ(logText(*window), echoed);
}

TEST_F(WindowLifecycle, DebugLinesOnlyInDebugMode)
{
    open();
    window->Debug(QStringLiteral("Quiet() 1"));
    EXPECT_TRUE(window->m_log->toPlainText().isEmpty());
    AppSettings.debug_mode = true;
    window->Debug(QStringLiteral("Loud() 2"));
    EXPECT_EQ(window->m_log->toPlainText(), QStringLiteral("DEBUG: Loud() 2"));
}

TEST_F(WindowLifecycle, ShowSelectsTheLinkPageAndMarksTheWindowShown)
{
    open();
    window->pgc->setCurrentIndex(1);
    window->show();
    EXPECT_EQ(window->pgc->currentIndex(), 0);
    EXPECT_TRUE(RunState.window_shown);
}

TEST_F(WindowLifecycle, ClosingHidesWhenMinimizeOnCloseElseEnds)
{
    writeIni("[Other]\nminimize on close=1\n");
    open();
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->findChild<QObject*>(QStringLiteral("m_log")));
    shutDown();

    writeIni("[Other]\nminimize on close=0\n");
    open();
    window->show();
    EXPECT_TRUE(window->close());
}

TEST_F(WindowLifecycle, CtrlDOpensTheSaveFolder)
{
    OpenedUrls opened;
    open();
    window->show();
    const QString existing = test_env::freshDir(QStringLiteral("target"));
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        {QString(), {}},
        // A bare name is saved in the default save folder, not the program folder.
        {QStringLiteral("bare.flv"), {saveDir}},
        {existing + QStringLiteral("/clip.flv"), {existing}},
        {existing + QStringLiteral("/missing/clip.flv"), {}},
    };
    for (const auto& c : cases) {
        opened.paths.clear();
        window->edt_savename->setEditText(c.text);
        QTest::keyClick(window->edt_ads, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(opened.paths, c.expected) << c.text.toStdString();
    }
    opened.paths.clear();
    window->edt_savename->setEditText(existing + QStringLiteral("/clip.flv"));
    QTest::keyClick(window->edt_ads, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(opened.paths.isEmpty());
}

TEST_F(WindowLifecycle, ShutdownWritesAFreshSettingsFile)
{
    open();
    AppSettings.topmost = true;
    AppSettings.language = 2;
    shutDown();
    const QByteArray ini = readIni();
    ASSERT_FALSE(ini.isEmpty());
    const qsizetype main = ini.indexOf("[Main]");
    const qsizetype proxy = ini.indexOf("[Proxy]");
    const qsizetype http = ini.indexOf("[Http]");
    const qsizetype other = ini.indexOf("[Other]");
    const qsizetype rtmp = ini.indexOf("[Rtmp]");
    EXPECT_TRUE(main >= 0 && main < proxy && proxy < http && http < other && other < rtmp) << ini.toStdString();
    EXPECT_TRUE(ini.contains("topmost=1\n"));
    EXPECT_TRUE(ini.contains("language=2\n"));
    EXPECT_FALSE(ini.contains("user agent"));
}

#include "main_window_lifecycle_test.moc"
