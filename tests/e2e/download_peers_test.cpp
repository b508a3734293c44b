// Downloads through the window's engine with the real wget and rtmpdump against
// real servers on 127.0.0.1 (nginx with the RTMP module, tinyproxy, dante), each
// started and stopped by the test.
#include "local_peers.h"
#include "qstring_printing.h"
#include "random_bytes.h"
#include "test_environment.h"
#include "wait_until.h"
#include "window_fixture.h"

#include "download/process_runner.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <set>

namespace {

using namespace Qt::Literals::StringLiterals;

// Downloads at nginx's slow rate or through a throttled relay take a while on a
// busy machine.
constexpr int kDownloadLimitMs = 120000;

// Media made once for all tests: a few seconds of picture and tone.
struct Media {
    QString reason;  // why the tests cannot run, or empty
    // Owns the directory that holds both media files for the life of the process.
    std::unique_ptr<peers::PeerDir> dir;
    QString mp4;
    QString flv;
};

Media& media()
{
    // A function-local static, so the media are made on the first call only. When ffmpeg is
    // missing, the paths stay empty and only the reason is set.
    static Media made = [] {
        Media m;
        m.reason = peers::ffmpegMissingReason();
        if (!m.reason.isEmpty())
            return m;
        m.dir = std::make_unique<peers::PeerDir>();
        m.mp4 = m.dir->file(u"x.mp4"_s);
        m.flv = m.dir->file(u"y.flv"_s);
        if (!peers::makeMedia(m.mp4, m.flv, 10))
            m.reason = u"ffmpeg could not make the test media"_s;
        return m;
    }();
    return made;
}

// Passed to nginx.start; it equals 524288.
constexpr int kSlowRate = 512 * 1024;

class RealTools : public WindowTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. Every skip reason is then checked before any server
        // starts.
        WindowTest::SetUp();
        for (const QString& reason : {peers::Nginx::missingReason(), media().reason})
            if (!reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
        if (peers::findProgram(u"wget"_s).isEmpty() || peers::findProgram(u"rtmpdump"_s).isEmpty())
            GTEST_SKIP() << "wget and rtmpdump are needed (Debian packages wget, rtmpdump)";
        // The proxy settings alone decide: no proxy of the environment applies.
        test_env::unsetProxyVariables();

        // Places the same mp4 at dir/x.mp4 under both the RTMP media root and the web root. That
        // matches the mp4:dir/x.mp4 part of rtmpLink and the HTTP fallback that the proxy test
        // expects.
        ASSERT_TRUE(nginx.start(dir, kSlowRate)) << nginx_output();
        QDir().mkpath(nginx.media() + u"/dir"_s);
        ASSERT_TRUE(QFile::copy(media().mp4, nginx.media() + u"/dir/x.mp4"_s));
        QDir().mkpath(nginx.www() + u"/dir"_s);
        ASSERT_TRUE(QFile::copy(media().mp4, nginx.www() + u"/dir/x.mp4"_s));

        // The service's RTMP pattern, for the local server's address.
        test_env::writeFile(programDir + u"regexp.txt"_s,
                            R"(exp_rtmp_link ^\s*(rtmp://127\.0\.0\.1:\d{1,5}/))"
                            R"((rutube_vod_\d{1,2}(?:/_definst_)?/|vod/|rutube/)(mp4:.+/([a-z0-9]+)\.mp4.+)$)"
                            "\n");
        open();
        collectLog();
        AppSettings.wget_binary = u"wget"_s;
        AppSettings.rtmpdump_binary = u"rtmpdump"_s;
        AppSettings.user_agent = u"Kovinta-test"_s;
        // A single try with a 20-second timeout keeps the failure cases short.
        AppSettings.tries = 1;
        AppSettings.timeout = 20;
        AppSettings.rtmpdump_player = nginx.url(u"player.swf"_s);
        AppSettings.rtmpdump_flashver = u"LNX 10,1,102,64"_s;
        // On every gauge change, this records the value when it is positive, plus the texts of the
        // middle and right status panels. Tests count the distinct entries to show that the
        // display moved during a download.
        QObject::connect(window->gprg, &QProgressBar::valueChanged, window.get(), [this](int value) {
            if (value > 0)
                gaugeSeen.insert(value);
            middleSeen.insert(window->advbar_panel[1]->text());
            rightSeen.insert(window->advbar_panel[2]->text());
        });
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        nginx.stop();
    }

    std::string nginx_output() const { return test_env::readFile(dir.file(u"nginx-error.log"_s)).toStdString(); }
    // The port is substituted first and the application second, and the application must end in a
    // slash.
    QString rtmpLink(const QString& app, int port) const
    {
        return u"rtmp://127.0.0.1:%1/%2mp4:dir/x.mp4?e=1"_s.arg(port).arg(app);
    }
    // True while either kind of download is still marked as running.
    static bool downloadRunning() { return RunState.http_download_running || RunState.rtmp_download_running; }

    // Runs one download to its end; returns the tool's process id.
    qint64 download(const std::function<ToolStart()>& start)
    {
        // Puts the buttons in the busy state, as the window does before a download, so the idle
        // check afterwards shows that the end of the download restored them. The records are
        // cleared so that only this download's output counts.
        window->Set_busy_buttons(true);
        logged.clear();
        gaugeSeen.clear();
        middleSeen.clear();
        rightSeen.clear();
        const ToolStart started = start();
        EXPECT_TRUE(started == ToolStart::Started || started == ToolStart::HandedToWget) << int(started);
        // The process id is read right after the start, while the tool still exists, so /proc can
        // be checked once it has ended.
        const qint64 pid = window->doscom->processId();
        EXPECT_TRUE(waitUntil([] { return !downloadRunning(); }, kDownloadLimitMs));
        return pid;
    }

    void expectIdleWithNothingLeft(qint64 pid) const
    {
        EXPECT_TRUE(window->btn_download->isEnabled());
        EXPECT_FALSE(window->btn_stop->isEnabled());
        EXPECT_EQ(window->gprg->value(), 0);
        EXPECT_FALSE(window->doscom->isRunning());
        // A pid of zero or less means no tool process ever started, so there is nothing to look
        // for under /proc.
        if (pid > 0) {
            EXPECT_FALSE(QFile::exists(u"/proc/%1"_s.arg(pid))) << "the tool is still there";
        }
    }

    peers::PeerDir dir;
    peers::Nginx nginx;
    std::set<int> gaugeSeen;
    std::set<QString> middleSeen;
    std::set<QString> rightSeen;
};

TEST_F(RealTools, HttpFileArrivesWholeWhileTheDisplayMoves)
{
    // 1.5 MiB of random bytes, which the right panel is expected to show as 1.50 MB.
    const QByteArray served = randomBytes(1536 * 1024);
    test_env::writeFile(nginx.www() + u"/clip.flv"_s, served);
    const QString target = saveDir + u"clip.flv"_s;
    // The save name is set to the target beforehand; afterwards the edit must hold only the save
    // directory.
    window->edt_savename->setEditText(target);

    // The slow/ path is what makes the transfer take long enough for the gauge to move several
    // times.
    const qint64 pid = download([&] { return window->engine->downloadHttp(nginx.url(u"slow/clip.flv"_s), target, AppSettings); });

    EXPECT_EQ(logged.last(), u"[*] Download complete."_s) << logged.join(u'\n').toStdString();
    EXPECT_EQ(test_env::readFile(target), served);
    EXPECT_GE(gaugeSeen.size(), 3U) << "the gauge follows wget's progress";
    EXPECT_TRUE(gaugeSeen.count(100));
    EXPECT_TRUE(rightSeen.count(u"1.50 MB"_s));
    EXPECT_GE(middleSeen.size(), 3U);
    EXPECT_EQ(window->edt_savename->currentText(), saveDir);
    expectIdleWithNothingLeft(pid);
}

TEST_F(RealTools, RtmpStreamsArriveAsPlayableFiles)
{
    // A relay passes the stream on slowly enough for several progress lines.
    peers::ThrottledRelay relay;
    ASSERT_TRUE(relay.start(nginx.rtmpPort(), 256 * 1024));
    for (const QString& app : {u"rutube_vod_2/"_s, u"vod/"_s}) {
        SCOPED_TRACE(app.toStdString());
        // Gives stream-rutube_vod_2 and stream-vod, since chopped(1) drops the application's
        // trailing slash; the tool adds .flv.
        const QString target = saveDir + u"stream-"_s + app.chopped(1);
        const qint64 pid = download([&] { return window->engine->downloadRtmp(rtmpLink(app, relay.port()), target, rtmpExpression(), AppSettings); });
        // rtmpdump ends a VOD stream that stops short of 100% with code 2: complete.
        EXPECT_EQ(logged.last(), u"[*] Download complete."_s) << logged.join(u'\n').toStdString();
        // More than five seconds of playable duration shows that the stream arrived in a usable
        // state.
        EXPECT_GT(peers::probeDuration(target + u".flv"_s), 5.0);
        EXPECT_GE(gaugeSeen.size(), 3U);
        EXPECT_GE(middleSeen.size(), 3U);
        expectIdleWithNothingLeft(pid);
    }
}

TEST_F(RealTools, AnRtmpStreamCutOffHalfWayIsAFailure)
{
    // rtmpdump says "Download may be incomplete (downloaded about 18.80%)" and
    // ends with the same code 2 as at 99.6%: how far it got decides.
    peers::ThrottledRelay relay;
    const qint64 whole = QFileInfo(media().mp4).size();
    ASSERT_GT(whole, 64 * 1024);
    // The relay cuts the stream after a third of the file's size, so the saved file must come out
    // below half of it.
    ASSERT_TRUE(relay.start(nginx.rtmpPort(), 256 * 1024, whole / 3));
    const QString target = saveDir + u"cut"_s;
    const qint64 pid = download([&] { return window->engine->downloadRtmp(rtmpLink(u"vod/"_s, relay.port()), target, rtmpExpression(), AppSettings); });
    EXPECT_EQ(logged.last(), u"[Error] Some errors were detected. Code: 2"_s) << logged.join(u'\n').toStdString();
    EXPECT_FALSE(logged.contains(u"[*] Download complete."_s));
    EXPECT_EQ(window->lastDownloadOutcome(), DownloadOutcome::Failed);
    EXPECT_LT(QFileInfo(target + u".flv"_s).size(), whole / 2);
    expectIdleWithNothingLeft(pid);
}

TEST_F(RealTools, StopEndsTheToolAndReportsTheCancellationOnce)
{
    // 16 MiB at the slow rate cannot finish before the stop.
    test_env::writeFile(nginx.www() + u"/big.flv"_s, randomBytes(16 * 1024 * 1024));
    window->Set_busy_buttons(true);
    ASSERT_EQ(window->engine->downloadHttp(nginx.url(u"slow/big.flv"_s), saveDir + u"big.flv"_s, AppSettings), ToolStart::Started);
    // Waits for a sign of progress, so the tool is known to be working when stop is pressed.
    ASSERT_TRUE(waitUntil([&] { return window->gprg->value() > 0 || !middleSeen.empty(); }, kDownloadLimitMs));
    const qint64 pid = window->doscom->processId();
    ASSERT_GT(pid, 0);

    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    // The download button is enabled at once on the click, before the tool has ended.
    EXPECT_TRUE(window->btn_download->isEnabled());
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }, kDownloadLimitMs));
    EXPECT_EQ(logged.count(u"[*] Operation was canceled."_s), 1);
    EXPECT_EQ(logged.last(), u"[*] Operation was canceled."_s);
    expectIdleWithNothingLeft(pid);
}

TEST_F(RealTools, FailuresEndInTheFailureLineWithTheToolsCode)
{
    const QString target = saveDir + u"fail.flv"_s;
    window->setToolErrorsToStderr(true);
    // Used as a port with nothing listening on it, so connections to it are refused.
    const int refused = peers::freePort();
    struct Case {
        const char* name;
        std::function<ToolStart()> start;
        int code;
    };
    const Case cases[] = {
        // wget: 8 is an error response of the server, 4 a network failure;
        // rtmpdump: 3 is "could not connect".
        {"404", [&] { return window->engine->downloadHttp(nginx.url(u"missing.flv"_s), target, AppSettings); }, 8},
        {"refused", [&] { return window->engine->downloadHttp(u"http://127.0.0.1:%1/x.flv"_s.arg(refused), target, AppSettings); }, 4},
        {"rtmp refused", [&] { return window->engine->downloadRtmp(rtmpLink(u"vod/"_s, refused), target, rtmpExpression(), AppSettings); }, 3},
        {"missing tool",
         [&] {
             // The tool path is changed inside the lambda, so earlier cases still use the real
             // wget. This case stays last because the setting is not restored.
             AppSettings.wget_binary = u"/nonexistent/kovinta/wget"_s;
             return window->engine->downloadHttp(nginx.url(u"dir/x.mp4"_s), target, AppSettings);
         },
         ProcessRunner::StartFailedExitCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 pid = download(c.start);
        // Every failure ends in the same line, carrying that case's code.
        EXPECT_EQ(logged.last(), u"[Error] Some errors were detected. Code: %1"_s.arg(c.code));
        expectIdleWithNothingLeft(pid);
    }
}

TEST_F(RealTools, ServerDyingMidStreamIsAFailure)
{
    test_env::writeFile(nginx.www() + u"/big.flv"_s, randomBytes(16 * 1024 * 1024));
    window->Set_busy_buttons(true);
    logged.clear();
    ASSERT_EQ(window->engine->downloadHttp(nginx.url(u"slow/big.flv"_s), saveDir + u"big.flv"_s, AppSettings), ToolStart::Started);
    ASSERT_TRUE(waitUntil([&] { return window->gprg->value() > 0 || middleSeen.size() > 1; }, kDownloadLimitMs));
    const qint64 pid = window->doscom->processId();
    // Kills nginx in the middle of the transfer. Any code is accepted, as long as the failure line
    // is the last one logged.
    nginx.kill();
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }, kDownloadLimitMs));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().startsWith(u"[Error] Some errors were detected. Code: "_s))
        << logged.last().toStdString();
    expectIdleWithNothingLeft(pid);
}

TEST_F(RealTools, WgetGoesThroughTheHttpProxy)
{
    if (const QString reason = peers::Tinyproxy::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Tinyproxy proxy;
    ASSERT_TRUE(proxy.start(dir));
    AppSettings.proxy_using = true;
    // False selects an HTTP proxy; the SOCKS test below sets it to true.
    AppSettings.proxy_type = false;
    AppSettings.proxy_address = u"127.0.0.1"_s;
    AppSettings.proxy_port = static_cast<quint16>(proxy.port());
    const QByteArray served = randomBytes(300 * 1024);
    test_env::writeFile(nginx.www() + u"/proxied.flv"_s, served);

    const qint64 pid = download([&] { return window->engine->downloadHttp(nginx.url(u"proxied.flv"_s), saveDir + u"p"_s, AppSettings); });
    EXPECT_EQ(logged.last(), u"[*] Download complete."_s) << logged.join(u'\n').toStdString();
    EXPECT_EQ(test_env::readFile(saveDir + u"p.flv"_s), served);
    // An absolute URL after GET in tinyproxy's log shows that wget sent the request through the
    // proxy.
    EXPECT_TRUE(proxy.log().contains(u"GET "_s + nginx.url(u"proxied.flv"_s))) << proxy.log().toStdString();
    expectIdleWithNothingLeft(pid);

    // An RTMP stream behind an HTTP proxy comes over HTTP from the video host.
    AppSettings.video_prefix = nginx.url(QString());
    const qint64 pid2 = download([&] {
        const ToolStart started =
            window->engine->downloadRtmp(rtmpLink(u"rutube_vod_2/"_s, nginx.rtmpPort()), saveDir + u"r"_s, rtmpExpression(), AppSettings);
        EXPECT_EQ(started, ToolStart::HandedToWget);
        return started;
    });
    EXPECT_EQ(logged.last(), u"[*] Download complete."_s) << logged.join(u'\n').toStdString();
    EXPECT_EQ(test_env::readFile(saveDir + u"r.flv"_s), test_env::readFile(media().mp4));
    EXPECT_TRUE(proxy.log().contains(u"GET "_s + nginx.url(u"dir/x.mp4?e=1"_s))) << proxy.log().toStdString();
    expectIdleWithNothingLeft(pid2);
    proxy.stop();
}

TEST_F(RealTools, RtmpdumpGoesThroughTheSocks4Server)
{
    if (const QString reason = peers::Dante::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Dante socks;
    ASSERT_TRUE(socks.start(dir)) << socks.log().toStdString();
    AppSettings.proxy_using = true;
    // True selects the SOCKS server started just above.
    AppSettings.proxy_type = true;
    AppSettings.proxy_address = u"127.0.0.1"_s;
    AppSettings.proxy_port = static_cast<quint16>(socks.port());

    const qint64 pid = download(
        [&] { return window->engine->downloadRtmp(rtmpLink(u"rutube_vod_2/"_s, nginx.rtmpPort()), saveDir + u"s"_s, rtmpExpression(), AppSettings); });
    EXPECT_EQ(logged.last(), u"[*] Download complete."_s) << logged.join(u'\n').toStdString();
    EXPECT_GT(peers::probeDuration(saveDir + u"s.flv"_s), 5.0);
    // dante logs a relayed connection as "tcp/connect [: client proxy -> proxy-side target".
    const QString connect = u"tcp/connect [: "_s;
    const QString log = socks.log();
    // Only the first relayed connection is checked. Its line must end with the target written as
    // address.port, for example " 127.0.0.1.1935" for port 1935.
    const qsizetype at = log.indexOf(connect);
    ASSERT_GE(at, 0) << log.toStdString();
    const QString entry = log.mid(at, log.indexOf(u'\n', at) - at);
    EXPECT_TRUE(entry.endsWith(u" 127.0.0.1.%1"_s.arg(nginx.rtmpPort()))) << log.toStdString();
    expectIdleWithNothingLeft(pid);
    socks.stop();
}

}  // namespace
