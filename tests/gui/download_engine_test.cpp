// Starting a tool, following its output and ending the download, through the
// window's handlers, with small shell scripts standing in for wget and rtmpdump.
#include "wait_until.h"
#include "window_fixture.h"

#include "core/app_error.h"
#include "download/process_runner.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <tuple>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kRtmpLink = u"rtmp://video-1-2.rutube.ru/rutube_vod_5/mp4:vol1/movies/ab/cd/abc123.mp4?e=1"_s;

class DownloadEngine : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        toolsDir = test_env::freshDir(QStringLiteral("tools")) + QLatin1Char('/');
    }

    // A stand-in tool: records its arguments, one a line, beside itself, then runs `body`.
    QString writeTool(const QString& name, const QByteArray& body)
    {
        const QString path = toolsDir + name;
        test_env::writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static QStringList toolArguments(const QString& tool)
    {
        QString text = QString::fromUtf8(test_env::readFile(tool + u".args"_s));
        text.chop(1);
        return text.split(u'\n');
    }

    Tfrm_main& openWindow()
    {
        open();
        window->m_log->clear();  // what start-up logged
        collectLog();
        AppSettings.user_agent = u"Agent/1.0"_s;
        AppSettings.tries = 3;
        AppSettings.timeout = 60;
        AppSettings.rtmpdump_player = u"http://127.0.0.1/player.swf"_s;
        AppSettings.rtmpdump_flashver = u"LNX 10,1,102,64"_s;
        return *window;
    }

    static bool downloadRunning() { return RunState.http_download_running || RunState.rtmp_download_running; }
    bool waitForEnd() { return waitUntil([] { return !downloadRunning(); }); }
    int count(const QString& line) const { return static_cast<int>(logged.count(line)); }

    void expectIdle() const
    {
        EXPECT_TRUE(window->btn_download->isEnabled());
        EXPECT_FALSE(window->btn_stop->isEnabled());
        EXPECT_EQ(window->gprg->value(), 0);
        EXPECT_FALSE(window->gprg->isTextVisible());
        EXPECT_FALSE(window->trayAnimating());
        EXPECT_TRUE(window->advbar_panel[1]->text().isEmpty());
        EXPECT_TRUE(window->advbar_panel[2]->text().isEmpty());
    }

    QString toolsDir;
};

TEST_F(DownloadEngine, WgetRunsWithItsCommandLineMovesTheDisplayAndCompletes)
{
    openWindow();
    const QString go = toolsDir + u"go"_s;
    AppSettings.wget_binary = writeTool(u"wget"_s, R"(
echo 'Length: 1048576 (1.0M) [application/octet-stream]'
echo '     0K .......... .......... .......... .......... ..........  4%  180K 5s'
echo '  1200K .......... .......... .......... .......... .......... 23% 1.03M 3s'
while [ ! -e ")" + go.toUtf8() + R"(" ]; do sleep 0.01; done
exit 0)");
    window->edt_savename->setEditText(saveDir + u"clip.mp4"_s);
    window->Set_busy_buttons(true);

    EXPECT_EQ(window->engine->downloadHttp(u" http://127.0.0.1/a b.flv\r\n"_s, saveDir + u"clip.mp4"_s, AppSettings), ToolStart::Started);
    EXPECT_TRUE(RunState.http_download_running);
    EXPECT_TRUE(window->gprg->isTextVisible());
    EXPECT_TRUE(window->trayAnimating());
    EXPECT_EQ(logged, (QStringList{u"[Filename] "_s + saveDir + u"clip.mp4.flv"_s, u"[*] Downloading, plz wait..."_s}));

    ASSERT_TRUE(waitUntil([&] { return window->gprg->value() == 23; }));
    EXPECT_EQ(window->advbar_panel[1]->text(), u"1.17 MB"_s);
    EXPECT_EQ(window->advbar_panel[2]->text(), u"1.00 MB"_s);
    EXPECT_FALSE(window->btn_download->isEnabled());

    test_env::writeFile(go, {});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(logged.last(), u"[*] Download complete."_s);
    EXPECT_EQ(toolArguments(AppSettings.wget_binary),
              (QStringList{u"--user-agent"_s, u"Agent/1.0"_s, u"--referer"_s, u"https://rutube.ru/"_s, u"--tries"_s,
                           u"3"_s, u"--read-timeout"_s, u"60"_s,
                           u"-O"_s, saveDir + u"clip.mp4.flv.part"_s, u"--no-proxy"_s, u"--"_s,
                           u"http://127.0.0.1/a b.flv"_s}));
    // The next download is proposed in the same folder.
    EXPECT_EQ(window->edt_savename->currentText(), saveDir);
    expectIdle();
}

TEST_F(DownloadEngine, ExitCodesGiveCompleteOrFailureByTool)
{
    openWindow();
    struct Case {
        bool rtmp;
        int code;
        QString line;
        QByteArray output = {};  // what the tool prints before it ends
    };
    const Case cases[] = {
        {false, 0, u"[*] Download complete."_s},
        {false, 1, u"[Error] Some errors were detected. Code: 1"_s},
        // For wget 2 is a command-line error; rtmpdump ends an almost whole stream with it...
        {false, 2, u"[Error] Some errors were detected. Code: 2"_s},
        {true, 2, u"[*] Download complete."_s, "printf '1225.418 kB / 9.98 sec (99.6%%)\\n'"},
        // ... and a stream whose connection broke off, too.
        {true, 2, u"[Error] Some errors were detected. Code: 2"_s, "printf '231.000 kB / 1.88 sec (18.8%%)\\n'"},
        {true, 2, u"[Error] Some errors were detected. Code: 2"_s},
        // Its closing line says how far it got, also when no progress line came...
        {true, 2, u"[*] Download complete."_s,
         "printf '1225.418 kB / 9.98 sec (10.0%%)\\nDownload may be incomplete (downloaded about 99.60%%), "
         "try resuming\\n'"},
        // ... but without the seconds written, how much is missing cannot be told.
        {true, 2, u"[Error] Some errors were detected. Code: 2"_s,
         "printf 'Download may be incomplete (downloaded about 99.60%%), try resuming\\n'"},
        {true, 2, u"[Error] Some errors were detected. Code: 2"_s,
         "printf '1225.418 kB / 9.98 sec (99.6%%)\\nDownload may be incomplete (downloaded about 18.80%%), "
         "try resuming\\n'"},
        {true, 1, u"[Error] Some errors were detected. Code: 1"_s, "printf '1225.418 kB / 9.98 sec (99.6%%)\\n'"},
        {false, 8, u"[Error] Some errors were detected. Code: 8"_s},
        // A tool that crashed: 128 + the signal's number, as a shell says it.
        {false, 139, u"[Error] Some errors were detected. Code: 139"_s, "kill -SEGV $$"},
    };
    for (const Case& c : cases) {
        const QString tool =
            writeTool(c.rtmp ? u"rtmpdump"_s : u"wget"_s, c.output + "\nexit " + QByteArray::number(c.code));
        (c.rtmp ? AppSettings.rtmpdump_binary : AppSettings.wget_binary) = tool;
        const QString field = saveDir + u"clip.flv"_s;
        window->edt_savename->setEditText(field);
        logged.clear();
        ASSERT_EQ(c.rtmp ? window->engine->downloadRtmp(kRtmpLink, field, rtmpExpression(), AppSettings)
                         : window->engine->downloadHttp(u"http://h/x"_s, field, AppSettings),
                  ToolStart::Started);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(logged.last(), c.line) << c.code;
        EXPECT_EQ(window->edt_savename->currentText(), c.line.startsWith(u"[*]") ? saveDir : field) << c.code;
        expectIdle();
    }
}

TEST_F(DownloadEngine, StopReturnsToIdleAtOnceThenReportsTheCancellationOnce)
{
    openWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    AppSettings.wget_binary = writeTool(u"wget"_s, "echo '  1200K .......... 23% 1M 3s'\nexec sleep 600");

    // The Stop button, then Escape (the window's cancel key).
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "Stop button");
        logged.clear();
        window->Set_busy_buttons(true);
        ASSERT_EQ(window->engine->downloadHttp(u"http://h/x"_s, saveDir + u"clip"_s, AppSettings), ToolStart::Started);
        ASSERT_TRUE(waitUntil([&] { return window->gprg->value() == 23; }));
        const qint64 pid = window->doscom->processId();
        ASSERT_GT(pid, 0);

        if (byKey) {
            QTest::keyClick(window->edt_ads, Qt::Key_Escape);
            // A button's shortcut clicks it the way a user sees it: released a moment later.
            ASSERT_TRUE(waitUntil([&] { return !window->btn_stop->isEnabled(); }));
        } else {
            QTest::mouseClick(window->btn_stop, Qt::LeftButton);
        }
        expectIdle();
        if (!byKey) {  // (the key's click comes from the event loop, where the end may arrive too)
            EXPECT_TRUE(RunState.http_download_running) << "the flags wait for the tool's end";
            EXPECT_EQ(count(u"[*] Operation was canceled."_s), 0);
        }

        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(logged.last(), u"[*] Operation was canceled."_s);
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
        QTest::qWait(0);
        EXPECT_EQ(count(u"[*] Operation was canceled."_s), 1);
        expectIdle();
    }
    // Stopping while nothing runs only restores the idle state.
    logged.clear();
    window->Set_busy_buttons(true);
    window->btn_stopClick();
    expectIdle();
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(DownloadEngine, ToolThatCannotStartShowsANonModalBoxAndFails)
{
    openWindow();
    AppSettings.wget_binary = toolsDir + u"missing/wget"_s;
    window->Set_busy_buttons(true);
    ASSERT_EQ(window->engine->downloadHttp(u"http://h/x"_s, saveDir + u"clip"_s, AppSettings), ToolStart::Started);
    ASSERT_TRUE(waitForEnd());

    auto* box = window->findChild<QMessageBox*>(u"doscom_error"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(box->text().startsWith(u"\""_s + toolsDir + u"missing/wget\" --user-agent"_s));
    EXPECT_TRUE(box->text().endsWith(u"\"http://h/x\" doesn't exist."_s));
    EXPECT_EQ(logged.last(), u"[Error] Some errors were detected. Code: 127"_s);
    expectIdle();
    box->close();

    // Headless use reports on standard error: no box.
    QCoreApplication::processEvents();
    window->setToolErrorsToStderr(true);
    ASSERT_EQ(window->engine->downloadHttp(u"http://h/x"_s, saveDir + u"clip"_s, AppSettings), ToolStart::Started);
    ASSERT_TRUE(waitForEnd());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<QMessageBox*>(u"doscom_error"_s), nullptr);
    EXPECT_EQ(logged.last(), u"[Error] Some errors were detected. Code: 127"_s);
}

TEST_F(DownloadEngine, WgetIsNeverHandedASocksProxy)
{
    openWindow();
    AppSettings.wget_binary = writeTool(u"wget"_s, "exit 0");
    AppSettings.proxy_using = true;
    AppSettings.proxy_type = true;
    AppSettings.proxy_address = u"127.0.0.1"_s;
    AppSettings.proxy_port = 1080;
    window->Set_busy_buttons(true);

    EXPECT_EQ(window->engine->downloadHttp(u"http://h/x"_s, saveDir + u"clip"_s, AppSettings), ToolStart::Refused);
    EXPECT_EQ(logged, QStringList{u"[Error] wget cannot download through a SOCKS proxy. Choose an HTTP proxy or "
                                  u"turn the proxy off."_s});
    EXPECT_FALSE(window->doscom->isRunning());
    EXPECT_FALSE(downloadRunning());
    EXPECT_FALSE(QFile::exists(AppSettings.wget_binary + u".args"_s));
    expectIdle();
}

TEST_F(DownloadEngine, RtmpdumpCommandLogAndProgress)
{
    openWindow();
    const QString go = toolsDir + u"go"_s;
    AppSettings.rtmpdump_binary = writeTool(u"rtmpdump"_s, R"(
printf 'RTMPDump v2.4\n'
printf '1234.567 kB / 12.34 sec (12.3%%)\r'
while [ ! -e ")" + go.toUtf8() + R"(" ]; do sleep 0.01; done
exit 0)");

    EXPECT_EQ(window->engine->downloadRtmp(u"http://127.0.0.1/not-rtmp"_s, saveDir + u"clip"_s, rtmpExpression(), AppSettings), ToolStart::NotRtmp);
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_FALSE(window->doscom->isRunning());

    ASSERT_EQ(window->engine->downloadRtmp(kRtmpLink, saveDir + u"clip"_s, rtmpExpression(), AppSettings), ToolStart::Started);
    EXPECT_TRUE(RunState.rtmp_download_running);
    EXPECT_EQ(logged, (QStringList{u"[Filename] "_s + saveDir + u"clip.flv"_s, u"[RTMP]: "_s + kRtmpLink,
                                   u"[*] Downloading, plz wait..."_s}));
    ASSERT_TRUE(waitUntil([&] { return window->gprg->value() == 12; }));
    EXPECT_EQ(window->advbar_panel[1]->text(), u"1234.567 kB"_s);
    test_env::writeFile(go, {});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(logged.last(), u"[*] Download complete."_s);
    EXPECT_EQ(toolArguments(AppSettings.rtmpdump_binary),
              (QStringList{u"--rtmp"_s, u"rtmp://video-1-2.rutube.ru/"_s, u"--app"_s, u"rutube_vod_5/"_s,
                           u"--playpath"_s, u"mp4:vol1/movies/ab/cd/abc123.mp4?e=1"_s, u"--swfUrl"_s,
                           u"http://127.0.0.1/player.swf"_s, u"--flashVer"_s, u"LNX 10,1,102,64"_s, u"--flv"_s,
                           saveDir + u"clip.flv.part"_s, u"--timeout"_s, u"60"_s}));
}

TEST_F(DownloadEngine, RtmpThroughProxies)
{
    openWindow();
    AppSettings.rtmpdump_binary = writeTool(u"rtmpdump"_s, "exit 0");
    AppSettings.wget_binary = writeTool(u"wget"_s, "exit 0");
    AppSettings.video_prefix = u"http://127.0.0.1:8080/"_s;
    AppSettings.proxy_using = true;
    AppSettings.proxy_address = u"127.0.0.1"_s;

    // An HTTP proxy: the same media over HTTP, with wget.
    AppSettings.proxy_port = 3128;
    ASSERT_EQ(window->engine->downloadRtmp(kRtmpLink, saveDir + u"clip"_s, rtmpExpression(), AppSettings), ToolStart::HandedToWget);
    EXPECT_TRUE(RunState.http_download_running);
    EXPECT_FALSE(RunState.rtmp_download_running);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(logged, (QStringList{u"[Filename] "_s + saveDir + u"clip.flv"_s, u"[*] Downloading, plz wait..."_s,
                                   u"[*] Download complete."_s}));
    const QStringList wgetArgs = toolArguments(AppSettings.wget_binary);
    EXPECT_TRUE(wgetArgs.contains(u"http_proxy=http://127.0.0.1:3128"_s));
    EXPECT_EQ(wgetArgs.last(), u"http://127.0.0.1:8080/vol1/movies/ab/cd/abc123.mp4?e=1"_s);

    // A SOCKS proxy: rtmpdump's own --socks, first after the tool.
    AppSettings.proxy_type = true;
    AppSettings.proxy_port = 1080;
    ASSERT_EQ(window->engine->downloadRtmp(kRtmpLink, saveDir + u"clip"_s, rtmpExpression(), AppSettings), ToolStart::Started);
    ASSERT_TRUE(waitForEnd());
    const QStringList rtmpArgs = toolArguments(AppSettings.rtmpdump_binary);
    ASSERT_GE(rtmpArgs.size(), 2);
    EXPECT_EQ(rtmpArgs.mid(0, 2), (QStringList{u"--socks"_s, u"127.0.0.1:1080"_s}));
}

TEST_F(DownloadEngine, DebugModeLogsEveryLineAndTheRtmpCommandInsteadOfProgress)
{
    openWindow();
    AppSettings.debug_mode = true;
    const QString go = toolsDir + u"go"_s;
    AppSettings.rtmpdump_binary = writeTool(u"rtmpdump"_s, R"(
printf '1234.567 kB / 12.34 sec (12.3%%)\r'
printf 'half a line'
while [ ! -e ")" + go.toUtf8() + R"(" ]; do sleep 0.01; done
printf ', whole\n'
exit 0)");

    ASSERT_EQ(window->engine->downloadRtmp(u"rtmp://video-1-2.rutube.ru/vod/mp4:a/b/abc.mp4?x"_s, saveDir + u"c"_s, rtmpExpression(), AppSettings), ToolStart::Started);
    ASSERT_GE(logged.size(), 5);
    EXPECT_EQ(logged[0], u"[Filename] "_s + saveDir + u"c.flv"_s);
    EXPECT_EQ(logged[1], u"[RTMP]: rtmp://video-1-2.rutube.ru/vod/mp4:a/b/abc.mp4?x"_s);
    EXPECT_EQ(logged[2], u"DEBUG: RTMP_download() command: "_s);
    EXPECT_TRUE(logged[3].startsWith(u"\""_s + AppSettings.rtmpdump_binary + u"\" --rtmp "_s));
    // The "vod" application is a live stream; debug mode makes rtmpdump verbose.
    EXPECT_TRUE(logged[3].endsWith(u" --timeout \"60\" --live -V"_s)) << logged[3].toStdString();
    EXPECT_EQ(logged[4], u"[*] Downloading, plz wait..."_s);

    ASSERT_TRUE(waitUntil([&] { return logged.contains(u"half a line"_s); }));
    test_env::writeFile(go, {});
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(logged.contains(u"1234.567 kB / 12.34 sec (12.3%)"_s));
    EXPECT_TRUE(logged.contains(u"half a line, whole"_s));
    EXPECT_EQ(window->gprg->value(), 0);

    // wget: one debug line, which does not show the command.
    logged.clear();
    AppSettings.wget_binary = writeTool(u"wget"_s, "exit 0");
    ASSERT_EQ(window->engine->downloadHttp(u"http://h/x"_s, saveDir + u"d"_s, AppSettings), ToolStart::Started);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(logged.mid(0, 3), (QStringList{u"[Filename] "_s + saveDir + u"d.flv"_s,
                                             u"DEBUG: HTTP_download() link was found."_s,
                                             u"[*] Downloading, plz wait..."_s}));
}

TEST_F(DownloadEngine, LinesOutsideADownloadChangeNothing)
{
    openWindow();
    window->doscomNewLine(u"  1200K .......... 23% 1M 3s"_s, otEntireLine);
    window->doscomNewLine(u"1234.567 kB / 12.34 sec (12.3%)"_s, otEntireLine);
    RunState.http_download_running = true;
    window->doscomNewLine(u"  1200K .......... 23% 1M 3s"_s, otBeginningOfLine);
    EXPECT_EQ(window->gprg->value(), 0);
    EXPECT_TRUE(window->advbar_panel[1]->text().isEmpty());
    EXPECT_TRUE(logged.isEmpty());
}

// --- the log pane ---

using LogPane = DownloadEngine;

TEST_F(LogPane, MenuStatesFollowTheLogAndTheRunningTool)
{
    openWindow();
    const auto states = [&] {
        window->pm_logPopup();
        return std::tuple{window->Copy1->isEnabled(), window->Saveas1->menuAction()->isVisible(),
                          window->Clear1->isEnabled()};
    };
    EXPECT_EQ(states(), std::tuple(false, false, false));

    window->Log(u"one"_s);
    window->Log(u"two"_s);
    EXPECT_EQ(states(), std::tuple(false, true, true));
    QTest::keyClick(window->m_log, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->m_log->textCursor().selectedText(), u"one\u2029two"_s);
    EXPECT_EQ(states(), std::tuple(true, true, true));

    AppSettings.wget_binary = writeTool(u"wget"_s, "exec sleep 600");
    ASSERT_EQ(window->engine->downloadHttp(u"http://h/x"_s, saveDir + u"c"_s, AppSettings), ToolStart::Started);
    EXPECT_FALSE(std::get<1>(states())) << "no saving while a tool runs";
    window->btn_stopClick();
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(std::get<1>(states()));

    window->Clear1->trigger();
    EXPECT_EQ(window->m_log->toPlainText(), QString());
    EXPECT_EQ(states(), std::tuple(false, false, false));

    // The menu opens on a right click, states set as it opens.
    window->Log(u"three"_s);
    window->Saveas1->menuAction()->setVisible(false);
    Q_EMIT window->m_log->customContextMenuRequested(QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return window->pm_log->isVisible(); }));
    EXPECT_TRUE(window->Saveas1->menuAction()->isVisible());
    window->pm_log->close();
}

TEST_F(LogPane, CopyCommandsLeaveOutTheirOwnLine)
{
    openWindow();
    window->Log(u"first"_s);
    window->Log(u"second"_s);

    window->Clipboard1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"first\nsecond"_s);
    EXPECT_EQ(logged.last(), u"[*] Log was copied to the clipboard."_s);

    QTest::keyClick(window->m_log, Qt::Key_A);
    EXPECT_FALSE(window->m_log->textCursor().hasSelection());
    QTextCursor cursor = window->m_log->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    window->m_log->setTextCursor(cursor);
    window->Copy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"first"_s);
}

TEST_F(LogPane, SaveWritesEveryLineAndReplacesTheFile)
{
    openWindow();
    AppSettings.language = 1;
    window->Log(u"первая"_s);
    window->Log(u"second"_s);

    window->File2->trigger();
    const QString saved = u"[*] Лог сохранён в файл: "_s + programDir + u"log.txt"_s;
    EXPECT_EQ(logged.last(), saved);
    EXPECT_EQ(test_env::readFile(programDir + u"log.txt"_s), u"первая\nsecond\n"_s.toUtf8());

    window->File2->trigger();
    EXPECT_EQ(test_env::readFile(programDir + u"log.txt"_s), (u"первая\nsecond\n"_s + saved + u"\n"_s).toUtf8());

    // A file that cannot be written: the error goes to the application's handler
    // and no success line is logged.
    QFile::remove(programDir + u"log.txt"_s);
    ASSERT_TRUE(QDir().mkdir(programDir + u"log.txt"_s));
    const qsizetype before = logged.size();
    EXPECT_THROW(window->File2Click(), AppError);
    EXPECT_EQ(logged.size(), before);
}

}  // namespace
