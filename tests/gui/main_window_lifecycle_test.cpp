// Start-up, the log, the shortcuts and shutdown of the window.
#include "window_fixture.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QUrl>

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

}  // namespace

using WindowLifecycle = WindowTest;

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
