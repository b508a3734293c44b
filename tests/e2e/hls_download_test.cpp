// Today's video links end to end: the service's JSON API played by the fake
// service, HLS streams made with ffmpeg here (two variants, and an AES-128 one)
// served by nginx, their segments fetched over parallel connections and joined
// by the real ffmpeg; through tinyproxy and dante too, as `kovinta --download`, and
// several queue entries at once beside the real wget.
// All on 127.0.0.1, started and stopped here.
#include "headless_fixture.h"
#include "hls_world.h"
#include "local_peers.h"
#include "random_bytes.h"
#include "desktop_fixture.h"
#include "test_environment.h"
#include "wait_until.h"

#include "download/process_runner.h"
#include "download/segment_fetcher.h"
#include "naming/web_page.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <ostream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// nginx's rate below /slow/: the 6-second stream takes several seconds, so a
// stop lands in the middle and the gauge moves on the way.
constexpr int kSlowRate = 24 * 1024;
constexpr int kSeconds = HlsWorld::kSeconds;

const QString kNotFound = u"[Error] File is not found on remote server."_s;
const QString kComplete = u"[*] Download complete."_s;
const QString kCanceled = u"[*] Operation was canceled."_s;

QString videoId(int n)
{
    return u"0123456789abcdef"_s + QString::number(n).rightJustified(16, u'0');
}

// One request of nginx's access log (the "peers" format of local_peers.cpp).
struct Request {
    QString path;
    qint64 connection = 0;
    double start = 0;
    double end = 0;
};

// The GET requests whose path contains `part`.
QList<Request> segmentRequests(const QString& log, const QString& part)
{
    static const QRegularExpression line(
        uR"re("GET (\S+) HTTP/[\d.]+" \d+ \d+ conn=(\d+) end=([\d.]+) took=([\d.]+))re"_s);
    QList<Request> found;
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).contains(part))
            continue;
        const double end = m.captured(3).toDouble();
        found.append({m.captured(1), m.captured(2).toLongLong(), end - m.captured(4).toDouble(), end});
    }
    return found;
}

class HlsDownload : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (const QString reason = HlsWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        test_env::unsetProxyVariables();
        ASSERT_TRUE(world.start(kSlowRate)) << world.service.output().toStdString();
        test_env::writeFile(programDir + u"regexp.txt"_s, world.patternFile());
        writeIni(world.settings());
        ASSERT_TRUE(openExposed());
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        world.stop();
    }

    void press(const QString& link, const QString& saveName)
    {
        pressDownload(link, saveName);
        // The service's API is asked off the window's thread.
        waitUntil([this] { return !window->Resolving(); }, 60000);
    }

    // Waits for the window to be idle with no tool running.
    void waitIdle()
    {
        ASSERT_TRUE(waitUntil([this] { return idle(); }, 120000)) << log().toStdString();
    }

    HlsWorld world;
};

TEST_F(HlsDownload, TypedVideoLinksEndInAPlayableMp4OfTheWholeLength)
{
    const QString id = videoId(1);
    const QString privateId = videoId(2);
    world.service.putVideo(id, world.playlist(), u"Test video"_s, kSeconds);
    world.service.putVideo(privateId, world.playlist(), u"Private"_s, kSeconds, u"s3cr-et"_s);

    const struct {
        const char* what;
        QString link;
        QString saveName;
        QString file;
    } cases[] = {
        {"named after the id", world.videoLink(id), saveDir, saveDir + id + u".mp4"_s},
        {"a typed name with .flv", world.videoLink(id), saveDir + u"my clip.flv"_s, saveDir + u"my_clip.mp4"_s},
        {"a private video with its token", world.service.url(u"video/private/"_s + privateId + u"/?p=s3cr-et"_s),
         saveDir + u"private.mp4"_s, saveDir + u"private.mp4"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press(c.link, c.saveName);
        waitIdle();
        EXPECT_EQ(logged.value(0), u"[HLS] Checking link..."_s) << log().toStdString();
        EXPECT_TRUE(logged.contains(u"[Filename] "_s + c.file)) << log().toStdString();
        EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
        EXPECT_NEAR(peers::probeDuration(c.file), kSeconds, 0.5) << c.file.toStdString();
    }
    // The folder holds the three files and nothing else (no .flv, no .flv.mp4).
    EXPECT_EQ(QDir(saveDir).entryList(QDir::Files, QDir::Name),
              (QStringList{id + u".mp4"_s, u"my_clip.mp4"_s, u"private.mp4"_s}));
    // The API was asked with the user agent, for a refusal with its reason,
    // the key passed on.
    const QStringList requests = world.service.requests();
    EXPECT_TRUE(requests.contains(u"GET /api/play/options/%1/?format=json&no_404=true Kovinta-test"_s.arg(id)))
        << requests.join(u'\n').toStdString();
    EXPECT_TRUE(requests.contains(
        u"GET /api/play/options/%1/?format=json&no_404=true&p=s3cr-et Kovinta-test"_s.arg(privateId)))
        << requests.join(u'\n').toStdString();
    // The key opens the video information too.
    EXPECT_TRUE(requests.contains(u"GET /api/video/%1/?format=json&p=s3cr-et Kovinta-test"_s.arg(privateId)))
        << requests.join(u'\n').toStdString();
}

// Answers that name no stream: the not-found line, and the video answer's
// word on it (here the fake service's: no such video).
TEST_F(HlsDownload, AnUnusableAnswerLogsNotFoundAndReturnsToIdle)
{
    const QString privateId = videoId(3);
    world.service.putVideo(privateId, world.playlist(), u"Private"_s, kSeconds, u"token"_s);
    world.service.putVideoOptions(videoId(4), R"({"detail":"Video is blocked."})");
    world.service.putVideoOptions(videoId(5), "<html>502</html>");
    world.service.putVideoOptions(videoId(6), FakeService::videoOptionsText(u"file:///etc/passwd.m3u8"_s));
    const QString links[] = {
        world.service.url(u"video/private/"_s + privateId + u'/'),  // no token
        world.videoLink(videoId(4)),
        world.videoLink(videoId(5)),
        world.videoLink(videoId(6)),
        world.videoLink(videoId(7)),  // unknown to the service
    };
    for (const QString& link : links) {
        SCOPED_TRACE(link.toStdString());
        press(link, saveDir);
        EXPECT_EQ(logged, (QStringList{u"[HLS] Checking link..."_s, kNotFound,
                                       u"[Error] There is no such video on the service."_s,
                                       u"[*] The service says: Not found."_s}));
        EXPECT_TRUE(window->btn_download->isEnabled());
        EXPECT_FALSE(window->btn_stop->isEnabled());
        EXPECT_FALSE(RunState.http_download_running);
    }
    EXPECT_TRUE(QDir(saveDir).isEmpty());
}

TEST_F(HlsDownload, SegmentsComeOverParallelConnectionsAndAStopKeepsThemForTheNextRun)
{
    const QString id = videoId(8);
    const int total = HlsWorld::segmentCount(u"v1.m3u8"_s);
    ASSERT_GE(total, kSeconds);
    world.service.putVideo(id, world.playlist(true), u"Slow"_s, kSeconds);
    // Two connections: the segments end in pairs, so a stop lands between them.
    AppSettings.hls_connections = 2;
    press(world.videoLink(id), saveDir);
    ASSERT_TRUE(RunState.http_download_running) << log().toStdString();
    waitUntil([&] { return window->gprg->value() >= 15 || !RunState.http_download_running; });
    ASSERT_GE(window->gprg->value(), 15) << log().toStdString();
    ASSERT_TRUE(RunState.http_download_running) << "ended before the stop: " << log().toStdString();
    // The gauge by the length saved; the right panel the length, the middle the amount.
    EXPECT_EQ(window->advbar_panel[2]->text(), u"0:00:06"_s);
    EXPECT_TRUE(window->advbar_panel[1]->text().endsWith(u" MB"_s));

    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    const double stoppedAt = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    EXPECT_TRUE(window->btn_download->isEnabled());
    waitIdle();
    EXPECT_EQ(logged.filter(kCanceled).size(), 1) << log().toStdString();
    EXPECT_EQ(logged.last(), kCanceled);
    const QString file = saveDir + id + u".mp4"_s;
    const QString part = file + u".part"_s;
    EXPECT_FALSE(QFileInfo::exists(file));
    const QStringList saved = QDir(part).entryList({u"*.ts"_s}, QDir::Files);
    ASSERT_GE(saved.size(), 1) << log().toStdString();
    ASSERT_LT(saved.size(), total);
    EXPECT_TRUE(QDir(part).entryList({u"*.tmp"_s}, QDir::Files).isEmpty()) << "a half segment stays unnamed";

    // Parallel: two segment requests of the run overlapped in time, on two connections.
    const QList<Request> firstRun = segmentRequests(world.accessLog(), u"/slow/hls/v1_"_s);
    bool overlapped = false;
    for (const Request& a : firstRun)
        for (const Request& b : firstRun)
            overlapped |= a.connection != b.connection && a.start <= b.start && b.start < a.end - 0.2;
    EXPECT_TRUE(overlapped) << world.accessLog().toStdString();

    // The second run fetches what is missing, and nothing else. nginx logs a request the stop
    // cut off only when it notices the closed connection, which may be after the second run
    // began; the runs are told apart by when each request started (every request of the first
    // run started before the stop, to the millisecond nginx logs).
    QTest::qWait(50);
    const qsizetype before = world.accessLogSize();
    press(world.videoLink(id), saveDir);
    waitIdle();
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_TRUE(logged.contains(u"[HLS] Continuing: %1 of %2 segments are already saved."_s.arg(saved.size()).arg(total)))
        << log().toStdString();
    QList<Request> secondRun = segmentRequests(world.accessLog(), u"/slow/hls/v1_"_s);
    secondRun.removeIf([&](const Request& request) { return request.start < stoppedAt + 0.01; });
    EXPECT_EQ(secondRun.size(), total - saved.size()) << world.accessLog(before).toStdString();
    for (const Request& request : secondRun)
        for (qsizetype i = 0; i < saved.size(); ++i)
            EXPECT_FALSE(request.path.endsWith(u"v1_%1.ts"_s.arg(saved[i].left(5).toInt(), 3, 10, QChar(u'0'))))
                << request.path.toStdString();
    EXPECT_NEAR(peers::probeDuration(file), kSeconds, 0.5);
    EXPECT_FALSE(QFileInfo::exists(part)) << "removed once the file is written";
}

// "queue parallel" at 3: two videos through the segment downloader and a
// file through the real wget, all from the throttled location, run at once,
// each into its own whole file, their log lines named after them.
TEST_F(HlsDownload, ThreeQueueEntriesRunAtOnceAndEachFileIsWhole)
{
    const QString first = videoId(11);
    const QString second = videoId(12);
    world.service.putVideo(first, world.playlist(true), u"First"_s, kSeconds);
    world.service.putVideo(second, world.playlist(true), u"Second"_s, kSeconds);
    // A direct media file beside the stream, fetched by wget at the same rate.
    const QByteArray media = randomBytes(96 * 1024);
    test_env::writeFile(world.nginx.www() + u"/vol1/movies/clip-1.flv"_s, media);
    const QString mediaLink = world.nginx.url(u"slow/vol1/movies/clip-1.flv?e=1"_s);
    test_env::writeFile(programDir + u"regexp.txt"_s,
                        world.patternFile() + "exp_http_link ^\\s*(?:http://)?127\\.0\\.0\\.1:" +
                            QByteArray::number(world.nginx.httpPort()) +
                            "/.+/movies/(.+)-\\d{1,}\\.(flv|iflv|mp4).+$\n");
    window->Load_exa(programDir + u"regexp.txt"_s);
    AppSettings.queue_links = true;
    AppSettings.queue_parallel = 3;
    AppSettings.hls_connections = 2;

    window->Queue_link(world.videoLink(first), saveDir + u"first"_s);
    window->Queue_link(world.videoLink(second), saveDir + u"second"_s);
    window->Queue_link(mediaLink, saveDir + u"third"_s);
    window->Start_queue();
    bool allAtOnce = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<QueueEntry>& entries = window->downloadQueue().entries();
            allAtOnce = allAtOnce || std::all_of(entries.cbegin(), entries.cend(), [](const QueueEntry& entry) {
                            return entry.state == QueueState::Downloading;
                        });
            return std::all_of(entries.cbegin(), entries.cend(),
                               [](const QueueEntry& entry) { return entry.state == QueueState::Done; });
        },
        120000))
        << log().toStdString();
    EXPECT_TRUE(allAtOnce) << log().toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + u"first.mp4"_s), kSeconds, 0.5);
    EXPECT_NEAR(peers::probeDuration(saveDir + u"second.mp4"_s), kSeconds, 0.5);
    EXPECT_EQ(test_env::readFile(saveDir + u"third.flv"_s), media);
    for (const QString& name : {u"first.mp4: "_s, u"second.mp4: "_s, u"third.flv: "_s})
        EXPECT_TRUE(logged.contains(name + kComplete)) << name.toStdString() << log().toStdString();
    EXPECT_EQ(QDir(saveDir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"first.mp4"_s, u"second.mp4"_s, u"third.flv"_s}));
    ASSERT_TRUE(waitUntil([this] { return window->Downloads_under_way() == 0; }));
    EXPECT_EQ(window->advbar_panel[1]->text(), QString());
}

TEST_F(HlsDownload, AnAes128StreamIsDecryptedWithItsKeyFetchedOnce)
{
    const QString id = videoId(14);
    world.service.putVideo(id, world.playlist(false, u"enc.m3u8"_s), u"Encrypted"_s, kSeconds);
    press(world.videoLink(id), saveDir);
    waitIdle();
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5);
    EXPECT_EQ(segmentRequests(world.accessLog(), u"/hls/enc.key"_s).size(), 1) << world.accessLog().toStdString();
    EXPECT_EQ(segmentRequests(world.accessLog(), u"/hls/enc_0"_s).size(), HlsWorld::segmentCount(u"enc.m3u8"_s));
}

TEST_F(HlsDownload, ASegmentMissingAfterEveryTryFailsTheDownloadNamingIt)
{
    const QString id = videoId(15);
    world.service.putVideo(id, world.playlist(false, u"broken.m3u8"_s), u"Broken"_s, kSeconds);
    AppSettings.tries = 2;
    press(world.videoLink(id), saveDir);
    waitIdle();
    EXPECT_TRUE(logged.contains(u"[Error] Segment 4 (%1) could not be downloaded: HTTP 404"_s.arg(
        world.nginx.url(u"hls/missing_003.ts"_s))))
        << log().toStdString();
    EXPECT_EQ(logged.last(), u"[Error] Some errors were detected. Code: 1"_s) << log().toStdString();
    EXPECT_EQ(segmentRequests(world.accessLog(), u"/hls/missing_003.ts"_s).size(), 2) << world.accessLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(saveDir + id + u".mp4"_s));
    EXPECT_TRUE(window->btn_download->isEnabled());
    EXPECT_FALSE(RunState.http_download_running);
    const QStringList kept = QDir(saveDir + id + u".mp4.part"_s).entryList({u"*.ts"_s}, QDir::Files);
    EXPECT_FALSE(kept.isEmpty()) << "the segments saved stay";
    EXPECT_FALSE(kept.contains(u"00003.ts"_s));

    // Another video saved under the same name: the kept segments are another
    // link's, so they stay untouched for it, and this one takes the next name.
    const QString other = videoId(18);
    world.service.putVideo(other, world.playlist(), u"Other"_s, kSeconds);
    const qsizetype before = world.accessLogSize();
    press(world.videoLink(other), saveDir + id);
    waitIdle();
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_TRUE(logged.filter(u"Continuing"_s).isEmpty()) << log().toStdString();
    EXPECT_TRUE(logged.contains(u"[Filename] "_s + saveDir + id + u" (2).mp4"_s)) << log().toStdString();
    EXPECT_EQ(segmentRequests(world.accessLog(before), u"/hls/v1_"_s).size(), HlsWorld::segmentCount(u"v1.m3u8"_s));
    EXPECT_NEAR(peers::probeDuration(saveDir + id + u" (2).mp4"_s), kSeconds, 0.5);
    EXPECT_FALSE(QFileInfo::exists(saveDir + id + u".mp4"_s));
    EXPECT_EQ(QDir(saveDir + id + u".mp4.part"_s).entryList({u"*.ts"_s}, QDir::Files), kept);
}

TEST_F(HlsDownload, AStreamTheFetcherDoesNotSaveIsHandedToFfmpeg)
{
    const QString id = videoId(19);
    world.service.putVideo(id, world.playlist(false, u"frag.m3u8"_s), u"Fragmented"_s, kSeconds);
    press(world.videoLink(id), saveDir);
    waitIdle();
    EXPECT_TRUE(logged.contains(u"[HLS] fragmented MP4 (#EXT-X-MAP): ffmpeg downloads this stream."_s))
        << log().toStdString();
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    const QString file = saveDir + id + u".mp4"_s;
    EXPECT_NEAR(peers::probeDuration(file), kSeconds, 0.5);
    EXPECT_FALSE(QFileInfo::exists(file + u".part"_s));
    EXPECT_EQ(segmentRequests(world.accessLog(), u"/hls/frag_init.mp4"_s).size(), 1);
}

// The "video quality" setting picks the variant of the master playlist (160x120
// at 200000 bit/s, 320x240 at 400000) that the segment downloader saves.
TEST_F(HlsDownload, TheVideoQualitySettingChoosesTheVariantSaved)
{
    const struct {
        int quality;
        const char* logLine;
        int height;
        const char* fetched;
        const char* notFetched;
    } cases[] = {
        {0, "[HLS] 320x240, 0.4 Mbit/s", 240, "/hls/v1_", "/hls/v0_"},
        {180, "[HLS] 160x120, 0.2 Mbit/s", 120, "/hls/v0_", "/hls/v1_"},
        {240, "[HLS] 320x240, 0.4 Mbit/s", 240, "/hls/v1_", "/hls/v0_"},
        {100, "[HLS] 160x120, 0.2 Mbit/s", 120, "/hls/v0_", "/hls/v1_"},  // none that low: the shortest
    };
    int n = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        const QString id = videoId(n++);
        world.service.putVideo(id, world.playlist(), u"Quality"_s, kSeconds);
        AppSettings.video_quality = static_cast<std::uint16_t>(c.quality);
        const qsizetype before = world.accessLogSize();
        press(world.videoLink(id), saveDir);
        waitIdle();
        EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
        EXPECT_EQ(logged.filter(u"Mbit/s"_s), QStringList{QString::fromLatin1(c.logLine)}) << log().toStdString();
        EXPECT_EQ(peers::probeHeight(saveDir + id + u".mp4"_s), c.height);
        const QString fetched = world.accessLog(before);
        EXPECT_EQ(segmentRequests(fetched, QString::fromLatin1(c.fetched)).size(), HlsWorld::segmentCount(u"v0.m3u8"_s))
            << fetched.toStdString();
        EXPECT_TRUE(segmentRequests(fetched, QString::fromLatin1(c.notFetched)).isEmpty()) << fetched.toStdString();
    }
}

// A live stream goes to ffmpeg as the chosen variant's playlist: handed the
// master, ffmpeg would take the largest picture whatever the setting.
TEST_F(HlsDownload, AVariantOfALiveMasterIsTheOneFfmpegSaves)
{
    // Both variants without their end list, and a master naming them.
    const QString www = world.nginx.www() + u"/hls/"_s;
    QByteArray live0 = test_env::readFile(www + u"v0.m3u8"_s);
    live0.replace("#EXT-X-ENDLIST\n", "").replace("#EXT-X-PLAYLIST-TYPE:VOD\n", "");
    ASSERT_FALSE(live0.contains("ENDLIST"));
    test_env::writeFile(www + u"live0.m3u8"_s, live0);
    test_env::writeFile(www + u"live_master.m3u8"_s,
                        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=160x120\nlive0.m3u8\n"
                        "#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x240\nlive.m3u8\n");
    const QString id = videoId(24);
    // No length: a live stream has none.
    world.service.putVideo(id, world.playlist(false, u"live_master.m3u8"_s), u"Live"_s, 0);
    AppSettings.video_quality = 180;
    press(world.videoLink(id), saveDir);
    ASSERT_TRUE(RunState.http_download_running) << log().toStdString();
    // ffmpeg takes the segments of the window, then asks for the playlist
    // again; the stream ends when the playlist gets its end list.
    const auto requests = [this](const QString& part) { return segmentRequests(world.accessLog(), part).size(); };
    ASSERT_TRUE(waitUntil([&] { return requests(u"/hls/v0_"_s) >= 3 && requests(u"/hls/live0.m3u8"_s) >= 3; },
                          60000))
        << log().toStdString() << world.accessLog().toStdString();
    test_env::writeFile(www + u"live0.m3u8"_s, live0 + "#EXT-X-ENDLIST\n");
    waitIdle();
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_TRUE(logged.contains(u"[HLS] 160x120, 0.2 Mbit/s"_s)) << log().toStdString();
    EXPECT_EQ(logged.filter(u"Mbit/s"_s).size(), 1) << "once per download: " << log().toStdString();
    EXPECT_TRUE(logged.contains(u"[HLS] a live stream (no #EXT-X-ENDLIST): ffmpeg downloads this stream."_s))
        << log().toStdString();
    EXPECT_EQ(requests(u"/hls/live.m3u8"_s), 0) << world.accessLog().toStdString();
    EXPECT_EQ(requests(u"/hls/v1_"_s), 0) << world.accessLog().toStdString();
    EXPECT_EQ(peers::probeHeight(saveDir + id + u".mp4"_s), 120) << log().toStdString();
    // Saved from the first segment the playlist listed, not from the live edge.
    EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5) << log().toStdString();
}

TEST_F(HlsDownload, AnHttpProxyCarriesPlaylistAndSegments)
{
    if (const QString reason = peers::Tinyproxy::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Tinyproxy proxy;
    ASSERT_TRUE(proxy.start(world.dir));
    const QString id = videoId(9);
    world.service.putVideo(id, world.playlist(), u"Proxied"_s, kSeconds);
    AppSettings.proxy_using = true;
    AppSettings.proxy_type = false;
    AppSettings.proxy_address = u"127.0.0.1"_s;
    AppSettings.proxy_port = static_cast<quint16>(proxy.port());

    press(world.videoLink(id), saveDir);
    waitIdle();
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5);
    const QString proxied = proxy.log();
    for (const QString& name : {u"master.m3u8"_s, u"v1.m3u8"_s, u"v1_000.ts"_s, u"v1_005.ts"_s})
        EXPECT_TRUE(proxied.contains(u"GET "_s + world.nginx.url(u"hls/"_s + name))) << proxied.toStdString();
}

TEST_F(HlsDownload, ASocks4ProxyCarriesAVideoOnDemandALiveStreamIsRefused)
{
    if (const QString reason = peers::Dante::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Dante socks;
    ASSERT_TRUE(socks.start(world.dir)) << socks.log().toStdString();
    const QString id = videoId(16);
    world.service.putVideo(id, world.playlist(), u"Socks"_s, kSeconds);
    AppSettings.proxy_using = true;
    AppSettings.proxy_type = true;
    AppSettings.proxy_address = u"127.0.0.1"_s;
    AppSettings.proxy_port = static_cast<quint16>(socks.port());

    press(world.videoLink(id), saveDir);
    waitIdle();
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5);
    // dante logs a relayed connection as "tcp/connect [: client proxy -> proxy-side target";
    // the playlists and segments came from nginx through it.
    // (dante's processes each write their lines in their own time.)
    const QString relayed = u" 127.0.0.1.%1\n"_s.arg(world.nginx.httpPort());
    EXPECT_TRUE(waitUntil([&] { return socks.log().count(relayed) >= 2; }, 5000)) << socks.log().toStdString();

    // ffmpeg, which saves live streams, speaks no SOCKS: refused, nothing written.
    const QString live = videoId(17);
    world.service.putVideo(live, world.playlist(false, u"live.m3u8"_s), u"Live"_s, kSeconds);
    press(world.videoLink(live), saveDir);
    waitIdle();
    EXPECT_TRUE(logged.contains(u"[Error] ffmpeg cannot download through a SOCKS proxy. Choose an HTTP proxy or "
                                u"turn the proxy off."_s))
        << log().toStdString();
    EXPECT_EQ(logged.last(), u"[Error] Some errors were detected. Code: 1"_s);
    EXPECT_FALSE(QFileInfo::exists(saveDir + live + u".mp4"_s));
    EXPECT_FALSE(QFileInfo::exists(saveDir + live + u".mp4.part"_s));
    EXPECT_TRUE(window->btn_download->isEnabled());
}

// The title from the service's video information names the file: a link typed
// and "get name" clicked, and a link copied with name detection on.
TEST_F(HlsDownload, TheTitleLookupNamesTheFileAfterTheVideosTitle)
{
    const QString id = videoId(12);
    world.service.putVideo(id, world.playlist(), u"Кошки: \"часть\" 1"_s, kSeconds);
    window->edt_ads->setText(world.videoLink(id));
    window->edt_savename->setEditText(saveDir);
    QTest::mouseClick(window->lbl_get_name, Qt::LeftButton);
    waitUntil([&] { return window->edt_savename->currentText() != saveDir; }, 30000);
    EXPECT_EQ(window->edt_savename->currentText(), saveDir + u"Кошки_часть_1"_s);

    press(world.videoLink(id), window->edt_savename->currentText());
    waitIdle();
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + u"Кошки_часть_1.mp4"_s), kSeconds, 0.5);
    EXPECT_TRUE(world.service.requests().contains(u"GET /api/video/%1/?format=json Kovinta-test"_s.arg(id)));
}

class HlsCopied : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (const QString reason = HlsWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(world.start(kSlowRate));
        test_env::writeFile(programDir + u"regexp.txt"_s, world.patternFile());
        writeIni(world.settings("auto name detection=1\n"));
    }
    void TearDown() override
    {
        DesktopTest::TearDown();
        world.stop();
    }

    HlsWorld world;
};

TEST_F(HlsCopied, ACopiedVideoLinkIsTakenAndSavedUnderItsTitle)
{
    const QString id = videoId(13);
    world.service.putVideo(id, world.playlist(), u"Copied video"_s, kSeconds);
    openDesktop();
    window->edt_savename->setEditText(saveDir);
    clipboard->copy(world.videoLink(id));
    EXPECT_EQ(window->edt_ads->text(), world.videoLink(id));
    ASSERT_TRUE(waitUntil([&] { return window->edt_savename->currentText() == saveDir + u"Copied_video"_s; }))
        << window->edt_savename->currentText().toStdString();

    QTest::mouseClick(window->btn_download, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !window->Download_busy(); }, 120000));
    EXPECT_EQ(logLines().last(), kComplete);
    EXPECT_NEAR(peers::probeDuration(saveDir + u"Copied_video.mp4"_s), kSeconds, 0.5);
}

// `kovinta --download` with a video link: exit status 0 and the file; SIGINT
// stops the segments' transfers, keeps the saved ones and ends the program with 130.
class HlsHeadless : public HeadlessTest {
protected:
    void SetUp() override
    {
        if (const QString reason = HlsWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(world.start(kSlowRate));
        makeHome(u"hls-headless"_s);
        writeIni(world.settings());
        writePatterns(world.patternFile());
    }
    void TearDown() override { world.stop(); }

    HlsWorld world;
};

TEST_F(HlsHeadless, DownloadsAndASignalKeepsTheSavedSegments)
{
    const QString id = videoId(10);
    world.service.putVideo(id, world.playlist(), u"Headless"_s, kSeconds);
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForFinished(120000));
    const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
    EXPECT_EQ(kovinta.exitCode(), 0) << out.toStdString() << kovinta.readAllStandardError().toStdString();
    EXPECT_TRUE(out.endsWith(kComplete + u'\n')) << out.toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5);

    const QString slow = videoId(11);
    world.service.putVideo(slow, world.playlist(true), u"Slow"_s, kSeconds);
    QProcess stopped;
    start(stopped, {u"--download"_s, world.videoLink(slow), u"--save"_s, saveDir});
    ASSERT_TRUE(stopped.waitForStarted());
    // Once a segment is saved.
    const QString file = saveDir + slow + u".mp4"_s;
    const QString part = file + u".part"_s;
    waitUntil([&] {
        return !QDir(part).entryList({u"*.ts"_s}, QDir::Files).isEmpty() || stopped.state() != QProcess::Running;
    });
    ASSERT_EQ(stopped.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(stopped.processId()), SIGINT);
    ASSERT_TRUE(stopped.waitForFinished(60000));
    const QString stoppedOut = QString::fromUtf8(stopped.readAllStandardOutput());
    EXPECT_EQ(stopped.exitCode(), 130) << stoppedOut.toStdString() << stopped.readAllStandardError().toStdString();
    EXPECT_TRUE(stoppedOut.endsWith(kCanceled + u'\n')) << stoppedOut.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    const qsizetype saved = QDir(part).entryList({u"*.ts"_s}, QDir::Files).size();
    EXPECT_GE(saved, 1) << "the segments saved stay for the next run";
    EXPECT_LT(saved, HlsWorld::segmentCount(u"v1.m3u8"_s));
}

// Signed segment addresses: a run that failed half-way is resumed by the next
// one whose playlist carries new signatures, which fetches only what is missing.
TEST_F(HlsHeadless, NewSignaturesResumeWhatTheFirstRunSaved)
{
    writeIni(world.settings("hls connections=1\n"));
    const QString www = world.nginx.www() + u"/hls/"_s;
    const int total = HlsWorld::segmentCount(u"v1.m3u8"_s);
    const QByteArray v1 = test_env::readFile(www + u"v1.m3u8"_s);
    for (const char* signature : {"one", "two"}) {
        QByteArray signedList;
        for (const QByteArray& line : v1.split('\n'))
            signedList += line + (line.startsWith("v1_") ? QByteArray("?s=") + signature : QByteArray()) + '\n';
        test_env::writeFile(www + u"signed-%1.m3u8"_s.arg(QString::fromLatin1(signature)), signedList);
    }
    // Run 1: the fourth segment is not there; the others are saved.
    ASSERT_TRUE(QFile::rename(www + u"v1_003.ts"_s, www + u"v1_003.away"_s));
    const QString id = videoId(28);
    world.service.putVideo(id, world.playlist(false, u"signed-one.m3u8"_s), u"Signed"_s, kSeconds);
    QProcess first;
    start(first, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 1) << first.readAllStandardOutput().toStdString();
    const QString part = saveDir + id + u".mp4.part"_s;
    const qsizetype saved = QDir(part).entryList({u"*.ts"_s}, QDir::Files).size();
    ASSERT_GE(saved, 3);
    ASSERT_LT(saved, total);

    // Run 2: new signatures, everything there.
    ASSERT_TRUE(QFile::rename(www + u"v1_003.away"_s, www + u"v1_003.ts"_s));
    world.service.putVideo(id, world.playlist(false, u"signed-two.m3u8"_s), u"Signed"_s, kSeconds);
    const qsizetype logFrom = world.accessLogSize();
    QProcess second;
    start(second, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
    ASSERT_TRUE(second.waitForFinished(120000));
    const QString out = QString::fromUtf8(second.readAllStandardOutput());
    EXPECT_EQ(second.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u"[HLS] Continuing: %1 of %2 segments are already saved.\n"_s.arg(saved).arg(total)))
        << out.toStdString();
    const QList<Request> fetched = segmentRequests(world.accessLog(logFrom), u"/hls/v1_"_s);
    EXPECT_EQ(fetched.size(), total - saved) << world.accessLog(logFrom).toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5);
}

TEST_F(HlsHeadless, TheVideoQualityOfTheSettingsFileChoosesTheVariant)
{
    writeIni(world.settings("video quality=180\n"));
    const QString id = videoId(25);
    world.service.putVideo(id, world.playlist(), u"Capped"_s, kSeconds);
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForFinished(120000));
    const QStringList out = QString::fromUtf8(kovinta.readAllStandardOutput()).trimmed().split(u'\n');
    EXPECT_EQ(kovinta.exitCode(), 0) << out.join(u'\n').toStdString();
    EXPECT_TRUE(out.contains(u"[HLS] 160x120, 0.2 Mbit/s"_s)) << out.join(u'\n').toStdString();
    EXPECT_EQ(peers::probeHeight(saveDir + id + u".mp4"_s), 120);
    const QString fetched = world.accessLog();
    EXPECT_TRUE(segmentRequests(fetched, u"/hls/v1_"_s).isEmpty()) << fetched.toStdString();
}

// The service and its video servers answer only what looks like a browser
// coming from the service's site (below /guarded/ here: Referer, a
// "Mozilla/5.0" agent, and JSON asked of the API): the stream options, the
// playlists and segments the program fetches itself, and a broadcast ffmpeg
// saves. A settings file that still names the agent the program once sent by
// default gets today's; an agent the user set is sent as it stands.
TEST_F(HlsHeadless, RequestsLookLikeABrowsersOrTheServiceRefusesThem)
{
    // The guard itself: the same playlist without the Referer, or with another
    // agent, is refused.
    const QString guardedPlaylist = world.nginx.url(u"guarded/hls/master.m3u8"_s);
    const QString browser = u"Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0"_s;
    const struct {
        QString agent;
        QString referer;
        long status;
    } guard[] = {{browser, u"https://rutube.ru/"_s, 200}, {browser, {}, 403}, {u"Wget/1.21"_s, u"https://rutube.ru/"_s, 403}};
    for (const auto& g : guard) {
        PageRequest request;
        request.url = guardedPlaylist;
        request.fallback = ProxyFallback::Direct;
        request.userAgent = g.agent;
        request.referer = g.referer;
        EXPECT_EQ(fetchPage(request).httpStatus, g.status) << g.agent.toStdString() << " " << g.referer.toStdString();
    }
    // nginx logs a request once its answer is sent: these lines are not the program's.
    ASSERT_TRUE(waitUntil([&] { return world.accessLog().count(u"/guarded/hls/master.m3u8"_s) == 3; }));

    const QString onDemand = videoId(29);
    world.service.putVideo(onDemand, guardedPlaylist, u"On demand"_s, kSeconds);
    // A broadcast as the service names it: no file, its stream among
    // live_streams.hls (here one ffmpeg saves whole).
    const QString broadcast = videoId(30);
    world.service.putVideoOptions(
        broadcast, R"({"video_balancer": {}, "has_video": true, "live_streams": {"hls": [{"url": ")" +
                       world.nginx.url(u"guarded/hls/frag.m3u8"_s).toUtf8() + R"("}]}})");
    const QByteArray guardedApi = world.service.url(u"guarded/api/"_s).toUtf8();
    const struct {
        const char* what;
        QByteArray agent;
        int exitCode;
    } cases[] = {
        {"the former default counts as unset", "Opera/9.80 (Windows NT 6.1; U; ru) Presto/2.6.30 Version/10.63", 0},
        {"a browser's agent the user set", browser.toUtf8(), 0},
        {"an agent the user set that is no browser's", "Kovinta-test", 1},
    };
    int run = 0;
    for (const auto& c : cases) {
        writeIni("[Service]\napi prefix=" + guardedApi + "\n[Main]\ntimeout=20\n[Other]\nuser agent=" + c.agent + "\n");
        for (const QString& id : {onDemand, broadcast}) {
            SCOPED_TRACE(std::string(c.what) + ", " + id.toStdString());
            const QString folder = saveDir + QString::number(++run) + u'/';
            QDir().mkpath(folder);
            const qsizetype logFrom = world.accessLogSize();
            const qsizetype requestsFrom = world.service.requests().size();
            QProcess kovinta;
            start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, folder});
            ASSERT_TRUE(kovinta.waitForFinished(120000));
            const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
            EXPECT_EQ(kovinta.exitCode(), c.exitCode) << out.toStdString();
            const QStringList asked = world.service.requests().mid(requestsFrom);
            const QString served = world.accessLog(logFrom);
            if (c.exitCode == 0) {
                EXPECT_NEAR(peers::probeDuration(folder + id + u".mp4"_s), kSeconds, 0.5) << out.toStdString();
                EXPECT_TRUE(asked.filter(u"REFUSED"_s).isEmpty()) << asked.join(u'\n').toStdString();
                EXPECT_FALSE(served.contains(u"\" 403 "_s)) << served.toStdString();
                static const QRegularExpression segment(uR"(/guarded/hls/(v\d_000\.ts|frag_init\.mp4) )"_s);
                EXPECT_TRUE(served.contains(segment)) << served.toStdString();
            } else {
                EXPECT_TRUE(asked.contains(u"REFUSED /guarded/api/play/options/%1/"_s.arg(id)))
                    << asked.join(u'\n').toStdString();
                EXPECT_TRUE(QDir(folder).isEmpty());
            }
        }
    }
}

// The service says why a video cannot be had: refusals asked for with
// no_404=true and answered with HTTP 244 (or 410) and a "detail", an options
// answer without a video, and the video answer's fields. Each ends with the
// not-found line, its own reason, and the service's words where it gives some;
// nothing is written and the run ends with status 1.
TEST_F(HlsHeadless, EachRefusalOfTheServiceGivesItsOwnReason)
{
    const QByteArray noStream = R"({"video_balancer": {}, "has_video": true, "live_streams": {"hls": []}})";
    const auto refuse = [this](int n, int status, const QByteArray& json) {
        world.service.putVideoOptions(videoId(n), json);
        world.service.putFile(u"api/options/%1.status"_s.arg(videoId(n)), QByteArray::number(status));
    };
    const auto videoAnswer = [this](int n, const QByteArray& json) {
        world.service.putFile(u"api/video/%1.json"_s.arg(videoId(n)), json);
    };
    refuse(40, 244, R"({"detail": {"name": "blocking_rule_geo", "type": "blocking_rule", "title": "Видео недоступно в вашей стране"}})");
    refuse(41, 244, R"({"detail": {"name": "premium", "type": "common_subscription"}})");
    refuse(42, 244, R"({"detail": {"name": "default_does_not_exists_video", "type": "action_reason"}})");
    refuse(43, 410, R"({"detail": "Video was removed"})");
    world.service.putVideoOptions(videoId(44), R"({"has_video": false, "video_balancer": {}})");
    world.service.putVideoOptions(videoId(45), noStream);
    videoAnswer(45, R"({"id": "x", "title": "Paid", "is_paid": true, "drm_token": null})");
    world.service.putVideoOptions(videoId(46), noStream);
    videoAnswer(46, R"({"title": "Premiere", "future_publication": "2099-01-01T10:00:00", "is_paid": false})");
    // A stream is named, but for the site's player only.
    world.service.putVideo(videoId(47), world.playlist(), u"Protected"_s, kSeconds);
    videoAnswer(47, R"({"title": "Protected", "duration": 6, "drm_token": "eyJhbGciOiJIUzI1NiJ9"})");

    const QString notFound = kNotFound;
    const struct {
        int n;
        QStringList reason;  // the lines after the not-found line
    } cases[] = {
        {40, {u"[Error] The video is blocked in your region."_s, u"[*] The service says: Видео недоступно в вашей стране"_s}},
        {41, {u"[Error] The video is for subscribers only."_s}},
        {42, {u"[Error] There is no such video on the service."_s}},
        {43, {u"[Error] There is no such video on the service."_s, u"[*] The service says: Video was removed"_s}},
        {44, {u"[Error] The service gives no video for this link."_s}},
        {45, {u"[Error] The video is paid."_s}},
        {46, {u"[Error] The video is not published yet; it comes out on 2099-01-01 10:00 UTC."_s}},
        {47, {u"[Error] The video is protected (DRM) and cannot be saved."_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        QProcess kovinta;
        start(kovinta, {u"--download"_s, world.videoLink(videoId(c.n)), u"--save"_s, saveDir});
        ASSERT_TRUE(kovinta.waitForFinished(120000));
        const QStringList out = QString::fromUtf8(kovinta.readAllStandardOutput()).trimmed().split(u'\n');
        EXPECT_EQ(kovinta.exitCode(), 1) << out.join(u'\n').toStdString();
        EXPECT_EQ(out, (QStringList{u"[HLS] Checking link..."_s, notFound} + c.reason));
    }
    EXPECT_TRUE(QDir(saveDir).isEmpty());
    // Asked as the site's player asks, for a refusal with its reason.
    EXPECT_TRUE(world.service.requests().contains(
        u"GET /api/play/options/%1/?format=json&no_404=true Kovinta-test"_s.arg(videoId(40))));

    // In Russian, in the program's words.
    writeIni(world.settings("language=1\n"));
    QProcess russian;
    start(russian, {u"--download"_s, world.videoLink(videoId(41)), u"--save"_s, saveDir});
    ASSERT_TRUE(russian.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(russian.readAllStandardOutput()).trimmed().split(u'\n').mid(1),
              (QStringList{u"[Ошибка] Файл не найден на удалённом сервере."_s,
                           u"[Ошибка] Видео доступно только подписчикам."_s}));
}

// Answers past their limits: a playlist too long or never ending, keys of any
// length but 16 bytes, a segment that never ends (its limit the stream's rate
// when a master playlist names one, else the general one), and a segment whose
// Content-Length says too much, refused before its body comes. Each is refused
// with a line that says why, the program ends on its own with status 1, and
// nothing is left in the save folder.
TEST_F(HlsHeadless, AnswersPastTheirLimitsAreRefused)
{
    const QString www = world.nginx.www() + u"/hls/"_s;
    QByteArray huge = "#EXTM3U\n";
    while (huge.size() <= kMaxPlaylistBytes)
        huge += QByteArray(127, '#') + '\n';
    test_env::writeFile(www + u"huge.m3u8"_s, huge);
    const QByteArray encrypted = test_env::readFile(www + u"enc.m3u8"_s);
    ASSERT_TRUE(encrypted.contains("\"enc.key\"")) << encrypted.toStdString();
    for (const int size : {15, 17}) {
        QByteArray playlist = encrypted;
        const QByteArray key = "\"enc" + QByteArray::number(size) + ".key\"";
        test_env::writeFile(www + u"enc%1.m3u8"_s.arg(size), playlist.replace("\"enc.key\"", key));
        test_env::writeFile(www + u"enc%1.key"_s.arg(size), QByteArray(size, 'k'));
    }
    // One segment at the fake service, which never ends it or announces a terabyte.
    const auto oneSegment = [&](const QString& name, const QString& segment) {
        test_env::writeFile(www + name, "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" +
                                            world.service.url(segment).toUtf8() + "\n#EXT-X-ENDLIST\n");
    };
    oneSegment(u"endless.m3u8"_s, u"endless/0.ts"_s);
    oneSegment(u"huge-segment.m3u8"_s, u"huge/0.ts"_s);
    // 400 kbit/s for 2 s is 100 kB: the segment's limit is the least one.
    test_env::writeFile(www + u"rated.m3u8"_s,
                        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x240\nendless.m3u8\n");
    const QString playlistLine = u"[Error] The playlist "_s;
    const QString keyLine = u"[Error] The key "_s;
    const QString segmentLine = u"[Error] Segment 1 "_s;
    const struct {
        QString playlist;
        QString line;     // the start of the error line
        QString failure;  // its end
    } cases[] = {
        {world.playlist(false, u"huge.m3u8"_s), playlistLine, u": larger than %1 bytes"_s.arg(kMaxPlaylistBytes)},
        {world.service.url(u"endless/list.m3u8"_s), playlistLine,
         u": larger than %1 bytes"_s.arg(kMaxPlaylistBytes)},
        {world.playlist(false, u"enc17.m3u8"_s), keyLine, u": larger than 16 bytes"_s},
        {world.playlist(false, u"enc15.m3u8"_s), keyLine, u": 15 bytes, not 16"_s},
        {world.playlist(false, u"endless.m3u8"_s), segmentLine, u": larger than %1 bytes"_s.arg(kMaxSegmentBytes)},
        {world.playlist(false, u"rated.m3u8"_s), segmentLine, u": larger than %1 bytes"_s.arg(kMinSegmentCapBytes)},
        {world.playlist(false, u"huge-segment.m3u8"_s), segmentLine,
         u": larger than %1 bytes"_s.arg(kMaxSegmentBytes)},
    };
    int n = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playlist.toStdString());
        const QString id = videoId(n++);
        world.service.putVideo(id, c.playlist, u"Limited"_s, kSeconds);
        QProcess kovinta;
        start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
        ASSERT_TRUE(kovinta.waitForFinished(60000));
        EXPECT_EQ(kovinta.exitStatus(), QProcess::NormalExit);
        const QStringList out = QString::fromUtf8(kovinta.readAllStandardOutput()).trimmed().split(u'\n');
        EXPECT_EQ(kovinta.exitCode(), 1) << out.join(u'\n').toStdString();
        ASSERT_EQ(out.last(), u"[Error] Some errors were detected. Code: 1"_s) << out.join(u'\n').toStdString();
        const QStringList said = out.mid(0, out.size() - 1).filter(QRegularExpression(u"^\\[Error\\] "_s));
        ASSERT_EQ(said.size(), 1) << out.join(u'\n').toStdString();
        EXPECT_TRUE(said.first().startsWith(c.line)) << said.first().toStdString();
        EXPECT_TRUE(said.first().endsWith(c.failure)) << said.first().toStdString();
        EXPECT_EQ(QDir(saveDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
    // The terabyte was refused on its Content-Length: the connection was
    // closed while the server still held its body back.
    EXPECT_TRUE(waitUntil([&] { return world.service.requests().contains(u"LEFT /huge/0.ts"_s); }, 10000))
        << world.service.requests().join(u'\n').toStdString();

    // The same in Russian.
    writeIni(world.settings("language=1\n"));
    const QString id = videoId(n++);
    world.service.putVideo(id, world.playlist(false, u"rated.m3u8"_s), u"Limited"_s, kSeconds);
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForFinished(60000));
    const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
    EXPECT_EQ(kovinta.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(u"[Ошибка] Не удалось скачать сегмент 1 ("_s + world.service.url(u"endless/0.ts"_s) +
                             u"): больше %1 байт\n"_s.arg(kMinSegmentCapBytes)))
        << out.toStdString();
}

// A stream of byte ranges of one file: each range is streamed to its segment
// file whether the server answers the Range (nginx, 206) or sends the whole
// file each time (the fake service, 200; only the range is kept and the rest
// not read).
TEST_F(HlsHeadless, ByteRangesAreSavedWhetherTheServerHonoursThemOrNot)
{
    const QString www = world.nginx.www() + u"/hls/"_s;
    QByteArray all;
    QByteArray playlist;
    for (const QByteArray& line : test_env::readFile(www + u"v1.m3u8"_s).split('\n')) {
        if (line.startsWith("v1_")) {
            const QByteArray segment = test_env::readFile(www + QString::fromLatin1(line));
            ASSERT_FALSE(segment.isEmpty()) << line.toStdString();
            playlist += "#EXT-X-BYTERANGE:" + QByteArray::number(segment.size()) + '@' +
                        QByteArray::number(all.size()) + "\nall.ts\n";
            all += segment;
        } else if (!line.isEmpty()) {
            playlist += line + '\n';
        }
    }
    ASSERT_EQ(playlist.count("#EXT-X-BYTERANGE:"), HlsWorld::segmentCount(u"v1.m3u8"_s));
    test_env::writeFile(www + u"all.ts"_s, all);
    test_env::writeFile(www + u"ranges.m3u8"_s, playlist);
    world.service.putFile(u"hls/all.ts"_s, all);
    world.service.putFile(u"hls/ranges.m3u8"_s, playlist);

    int n = 60;
    for (const QString& address : {world.playlist(false, u"ranges.m3u8"_s), world.service.url(u"hls/ranges.m3u8"_s)}) {
        SCOPED_TRACE(address.toStdString());
        const QString id = videoId(n++);
        world.service.putVideo(id, address, u"Ranges"_s, kSeconds);
        QProcess kovinta;
        start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
        ASSERT_TRUE(kovinta.waitForFinished(120000));
        const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
        EXPECT_EQ(kovinta.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.endsWith(kComplete + u'\n')) << out.toStdString();
        EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5);
    }
    // nginx was asked for each range, and answered with it.
    const QString log = world.accessLog();
    EXPECT_EQ(log.count(u"/hls/all.ts HTTP/1.1\" 206 "_s), HlsWorld::segmentCount(u"v1.m3u8"_s)) << log.toStdString();
}

// A CDN's bad days that end whole: a master or a media playlist redirected to
// another server (their relative addresses lead from there), and a segment
// held back with 429 and Retry-After (waited for as asked, and said).
TEST_F(HlsHeadless, RedirectsAndABusyServerEndWhole)
{
    const QString www = world.nginx.www() + u"/hls/"_s;
    const QString nginxPort = QString::number(world.nginx.httpPort());
    // v1 with its second segment from the fake service, busy for the first try.
    world.service.putFile(u"hls/v1_001.ts"_s, test_env::readFile(www + u"v1_001.ts"_s));
    QByteArray busy = test_env::readFile(www + u"v1.m3u8"_s);
    ASSERT_TRUE(busy.contains("\nv1_001.ts\n"));
    busy.replace("\nv1_001.ts\n", QByteArray("\n" + world.service.url(u"busy/1/hls/v1_001.ts"_s).toUtf8() + "\n"));
    test_env::writeFile(www + u"busy.m3u8"_s, busy);
    const struct {
        QString playlist;
        QString said;  // a line the log must have, or empty
    } cases[] = {
        {world.service.url(u"redirect-to/%1/hls/master.m3u8"_s.arg(nginxPort)), {}},
        {world.service.url(u"redirect-to/%1/hls/v1.m3u8"_s.arg(nginxPort)), {}},
        {world.playlist(false, u"busy.m3u8"_s),
         u"[HLS] The server asks to wait 2 s before the next try of %1."_s.arg(
             world.service.url(u"busy/1/hls/v1_001.ts"_s))},
    };
    int n = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playlist.toStdString());
        const QString id = videoId(n++);
        world.service.putVideo(id, c.playlist, u"Bad day"_s, kSeconds);
        QProcess kovinta;
        start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
        ASSERT_TRUE(kovinta.waitForFinished(120000));
        const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
        EXPECT_EQ(kovinta.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.endsWith(kComplete + u'\n')) << out.toStdString();
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(out.contains(c.said + u'\n')) << out.toStdString();
        }
        EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5);
    }
    const QStringList asked = world.service.requests();
    EXPECT_EQ(asked.filter(u"GET /busy/1/hls/v1_001.ts "_s).size(), 2) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked.filter(u"EARLY"_s).isEmpty()) << asked.join(u'\n').toStdString();
}

// A segment answered 200 with a CDN's HTML error page is no video: tried
// again, then the download fails saying so, whether the page comes as
// text/html or as a stream of bytes.
TEST_F(HlsHeadless, AnErrorPageInPlaceOfASegmentFails)
{
    const QString www = world.nginx.www() + u"/hls/"_s;
    const QByteArray v1 = test_env::readFile(www + u"v1.m3u8"_s);
    const struct {
        QString page;
        QString failure;
    } cases[] = {
        {u"page200/v1_001.html"_s, u"not a media segment (text/html)"_s},
        {u"page200/v1_001.ts"_s, u"not a media segment (it begins \"<html><h\")"_s},
    };
    int n = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        QByteArray playlist = v1;
        playlist.replace("\nv1_001.ts\n", QByteArray("\n" + world.service.url(c.page).toUtf8() + "\n"));
        test_env::writeFile(www + u"page.m3u8"_s, playlist);
        const QString id = videoId(n++);
        world.service.putVideo(id, world.playlist(false, u"page.m3u8"_s), u"Page"_s, kSeconds);
        QProcess kovinta;
        start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
        ASSERT_TRUE(kovinta.waitForFinished(120000));
        const QStringList out = QString::fromUtf8(kovinta.readAllStandardOutput()).trimmed().split(u'\n');
        EXPECT_EQ(kovinta.exitCode(), 1) << out.join(u'\n').toStdString();
        EXPECT_TRUE(out.contains(u"[Error] Segment 2 (%1) could not be downloaded: %2"_s.arg(world.service.url(c.page),
                                                                                           c.failure)))
            << out.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(saveDir + id + u".mp4"_s));
        // Tried as often as the settings say (3).
        EXPECT_EQ(world.service.requests().filter(u"GET /"_s + c.page + u' ').size(), 3);
    }
}

// A port on 127.0.0.1 whose host swallows connections: its accept queue is
// full and never read, so the kernel answers no new SYN (as a host behind a
// firewall that drops them).
class SwallowingPort {
public:
    SwallowingPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        for (int& filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
        }
        QTest::qWait(200);
    }
    ~SwallowingPort()
    {
        for (const int filler : m_fillers)
            if (filler >= 0)
                ::close(filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    SwallowingPort(const SwallowingPort&) = delete;
    SwallowingPort& operator=(const SwallowingPort&) = delete;
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_fillers[2] = {-1, -1};
    int m_port = 0;
};

// A master playlist that lists each variant twice, a primary copy and a
// reserve on another server: when the primary's playlist or a segment fails,
// the download goes on with the reserve (said once) and ends whole; when
// every copy fails, the line names each host's reason.
TEST_F(HlsHeadless, AReserveCopyStandsInForAFailedPrimary)
{
    // One connection: the segments come in order, so which copy served which is known.
    writeIni(world.settings("hls connections=1\n"));
    const QString www = world.nginx.www() + u"/hls/"_s;
    const int total = HlsWorld::segmentCount(u"v1.m3u8"_s);
    // The primary at the fake service: v1's playlist with its first two segments only.
    world.service.putFile(u"primary/v1.m3u8"_s, test_env::readFile(www + u"v1.m3u8"_s));
    for (const QString& name : {u"v1_000.ts"_s, u"v1_001.ts"_s})
        world.service.putFile(u"primary/"_s + name, test_env::readFile(www + name));
    const QString nginxHost = u"127.0.0.1:%1"_s.arg(world.nginx.httpPort());
    const QString serviceHost = world.service.host();
    const auto master = [&](const QString& name, const QString& primary, const QString& reserve) {
        const QByteArray entry = "#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x240,CODECS=\"avc1.42c00d\"\n";
        test_env::writeFile(www + name, "#EXTM3U\n" + entry + primary.toUtf8() + '\n' + entry + reserve.toUtf8() + '\n');
        return world.playlist(false, name);
    };
    const SwallowingPort swallowing;
    ASSERT_GT(swallowing.port(), 0);
    const struct {
        QString playlist;
        int fromReserve;  // segments nginx served
    } whole[] = {
        {master(u"refused.m3u8"_s, u"http://127.0.0.1:1/hls/v1.m3u8"_s, u"v1.m3u8"_s), total},
        // Given up after the 10 s connect time-out, not the 20 s answer time-out of the settings.
        {master(u"swallowed.m3u8"_s, u"http://127.0.0.1:%1/hls/v1.m3u8"_s.arg(swallowing.port()), u"v1.m3u8"_s),
         total},
        {master(u"gone.m3u8"_s, world.service.url(u"primary/none.m3u8"_s), u"v1.m3u8"_s), total},
        {master(u"half.m3u8"_s, world.service.url(u"primary/v1.m3u8"_s), u"v1.m3u8"_s), total - 2},
    };
    int n = 90;
    for (const auto& c : whole) {
        SCOPED_TRACE(c.playlist.toStdString());
        const qsizetype logFrom = world.accessLogSize();
        const QString id = videoId(n++);
        world.service.putVideo(id, c.playlist, u"Copies"_s, kSeconds);
        QProcess kovinta;
        start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
        ASSERT_TRUE(kovinta.waitForFinished(120000));
        const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
        EXPECT_EQ(kovinta.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.endsWith(kComplete + u'\n')) << out.toStdString();
        EXPECT_EQ(out.count(u"[HLS] Switched to the reserve copy on %1.\n"_s.arg(nginxHost)), 1) << out.toStdString();
        EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5);
        EXPECT_EQ(segmentRequests(world.accessLog(logFrom), u"/hls/v1_"_s).size(), c.fromReserve)
            << world.accessLog(logFrom).toStdString();
    }

    // Both copies gone: each host's reason.
    const QString id = videoId(n++);
    world.service.putVideo(
        id, master(u"both-gone.m3u8"_s, world.service.url(u"primary/none.m3u8"_s), u"none.m3u8"_s), u"Copies"_s, kSeconds);
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForFinished(120000));
    const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
    EXPECT_EQ(kovinta.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(u"[Error] The playlist %1 could not be read: %2: HTTP 404; %3: HTTP 404\n"_s.arg(
        world.playlist(false, u"none.m3u8"_s), serviceHost, nginxHost)))
        << out.toStdString();
}

TEST_F(HlsHeadless, AStreamThatBreaksOffBeforeItsEndIsNotComplete)
{
    // A stream ffmpeg saves (fragmented MP4) whose last segments are gone from
    // the server: ffmpeg skips what it cannot fetch and ends with 0, with a
    // file shorter than the video.
    for (const QString& name :
         QDir(world.nginx.www() + u"/hls"_s).entryList({u"frag_003.m4s"_s, u"frag_004.m4s"_s, u"frag_005.m4s"_s}))
        ASSERT_TRUE(QFile::remove(world.nginx.www() + u"/hls/"_s + name));
    const QString id = videoId(12);
    world.service.putVideo(id, world.playlist(false, u"frag.m3u8"_s), u"Cut"_s, kSeconds);
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForFinished(120000));
    const QStringList out = QString::fromUtf8(kovinta.readAllStandardOutput()).trimmed().split(u'\n');
    EXPECT_EQ(kovinta.exitCode(), 1) << out.join(u'\n').toStdString();
    EXPECT_TRUE(out.last().startsWith(u"[Error] The download is incomplete: 0:00:0"_s)) << out.join(u'\n').toStdString();
    EXPECT_TRUE(out.last().endsWith(u" of 0:00:06 saved."_s)) << out.last().toStdString();
    EXPECT_FALSE(out.contains(kComplete));
}


// What the saved file says about the video: the tags from the service's video
// answer and its thumbnail as the cover, written by the join.
class HlsTagged : public HlsHeadless {
protected:
    // The video answer of `id`: every tag, and `thumbnail` when not empty.
    void putTaggedVideo(const QString& id, const QString& thumbnail)
    {
        world.service.putVideoOptions(id, FakeService::videoOptionsText(world.playlist()));
        QJsonObject info;
        info.insert(u"id"_s, id);
        info.insert(u"title"_s, kTitle);
        info.insert(u"duration"_s, kSeconds);
        info.insert(u"author"_s, QJsonObject{{u"id"_s, 7}, {u"name"_s, u"Канал \"Тест\""_s}});
        info.insert(u"publication_ts"_s, u"2023-05-12T10:20:30"_s);
        info.insert(u"created_ts"_s, u"2020-01-01T00:00:00"_s);
        info.insert(u"description"_s, u"First line\nsecond line; $HOME `id`"_s);
        if (!thumbnail.isEmpty())
            info.insert(u"thumbnail_url"_s, thumbnail);
        world.service.putFile(u"api/video/"_s + id + u".json"_s, QJsonDocument(info).toJson());
    }

    // `kovinta --download` of video `id` with `more` arguments: its output,
    // which ends with `complete`.
    QString download(const QString& id, const QStringList& more = {}, const QString& complete = kComplete)
    {
        QProcess kovinta;
        start(kovinta, QStringList{u"--download"_s, world.videoLink(id), u"--save"_s, saveDir} + more);
        EXPECT_TRUE(kovinta.waitForFinished(120000));
        const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
        EXPECT_EQ(kovinta.exitCode(), 0) << out.toStdString() << kovinta.readAllStandardError().toStdString();
        EXPECT_TRUE(out.endsWith(complete + u'\n')) << out.toStdString();
        return out;
    }

    // Quotes, a line break, a tab and what a shell would read.
    inline static const QString kTitle = u"Say \"hi\" & 'bye'\n$(touch /tmp/x); `id` | *\t<end>"_s;
    inline static const QString kStoredTitle = u"Say \"hi\" & 'bye'$(touch /tmp/x); `id` | *<end>"_s;
    static constexpr const char* kWarning = "[Warning] The video is saved without its cover: ";
};

TEST_F(HlsTagged, EveryTagAndTheCoverAreInTheSavedFile)
{
    for (const QString& picture : {u"cover.jpg"_s, u"cover.png"_s}) {
        SCOPED_TRACE(picture.toStdString());
        const QString path = world.service.root() + u"/thumbs/"_s + picture;
        QDir().mkpath(world.service.root() + u"/thumbs"_s);
        ASSERT_TRUE(peers::makePicture(path));
        const QString id = videoId(picture.endsWith(u"jpg"_s) ? 101 : 102);
        putTaggedVideo(id, world.service.url(u"thumbs/"_s + picture + u"?size=m"_s));
        const QString out = download(id);
        EXPECT_FALSE(out.contains(u"[Warning]"_s)) << out.toStdString();

        const QString file = saveDir + id + u".mp4"_s;
        EXPECT_NEAR(peers::probeDuration(file), kSeconds, 0.5);
        const peers::ProbedFile probed = peers::probeTagsAndCover(file);
        ASSERT_TRUE(probed.read) << file.toStdString();
        EXPECT_EQ(probed.tags.value(u"title"_s), kStoredTitle);
        EXPECT_EQ(probed.tags.value(u"artist"_s), u"Канал \"Тест\""_s);
        EXPECT_EQ(probed.tags.value(u"date"_s), u"2023-05-12"_s);
        EXPECT_EQ(probed.tags.value(u"description"_s), u"First line\nsecond line; $HOME `id`"_s);
        EXPECT_EQ(probed.tags.value(u"comment"_s), u"https://rutube.ru/video/%1/"_s.arg(id));
        EXPECT_EQ(probed.coverCodecs, QStringList{picture.endsWith(u"jpg"_s) ? u"mjpeg"_s : u"png"_s});
        // The picture was asked for once; nothing is left but the video.
        EXPECT_EQ(world.service.requests().filter(u"/thumbs/"_s + picture).size(), 1);
        EXPECT_EQ(QDir(saveDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{id + u".mp4"_s});
        QFile::remove(file);
    }
}

// A thumbnail that is missing, an error page, too large or damaged: the video
// is saved whole with its tags and without a cover, and one warning line says why.
TEST_F(HlsTagged, AThumbnailThatIsNoPictureLeavesTheVideoWholeWithoutACover)
{
    QDir().mkpath(world.service.root() + u"/thumbs"_s);
    QByteArray huge(10 * 1024 * 1024, 'x');
    huge.replace(0, 4, "\xff\xd8\xff\xe0");
    world.service.putFile(u"thumbs/huge.jpg"_s, huge);
    world.service.putFile(u"thumbs/damaged.jpg"_s, "\xff\xd8\xff\xe0 not the rest of a picture");
    const struct {
        QString path;
        QString reason;  // how the warning line ends; empty: ffmpeg's own words
    } cases[] = {
        {u"thumbs/missing.jpg"_s, u"HTTP 404"_s},
        {u"page200/t.jpg"_s, u"not a JPEG or PNG picture"_s},
        {u"thumbs/huge.jpg"_s, u"larger than %1 bytes"_s.arg(2 * 1024 * 1024)},
        {u"thumbs/damaged.jpg"_s, QString()},
    };
    int n = 110;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString id = videoId(n++);
        putTaggedVideo(id, world.service.url(c.path));
        const QStringList out = download(id).split(u'\n');
        const QStringList warnings = out.filter(u"[Warning]"_s);
        ASSERT_EQ(warnings.size(), 1) << out.join(u'\n').toStdString();
        EXPECT_TRUE(warnings.first().startsWith(QString::fromLatin1(kWarning) + world.service.url(c.path) + u": "_s))
            << warnings.first().toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(warnings.first().endsWith(c.reason)) << warnings.first().toStdString();
        }

        const QString file = saveDir + id + u".mp4"_s;
        EXPECT_NEAR(peers::probeDuration(file), kSeconds, 0.5);
        const peers::ProbedFile probed = peers::probeTagsAndCover(file);
        ASSERT_TRUE(probed.read);
        EXPECT_EQ(probed.tags.value(u"title"_s), kStoredTitle);
        EXPECT_TRUE(probed.coverCodecs.isEmpty()) << probed.coverCodecs.join(u' ').toStdString();
        // The partial folder went with its cover.
        EXPECT_FALSE(QFileInfo::exists(file + u".part"_s));
    }

    // The same line in Russian.
    writeIni(world.settings("language=1\n"));
    const QString id = videoId(n++);
    putTaggedVideo(id, world.service.url(u"thumbs/missing.jpg"_s));
    const QString out = download(id, {}, u"[*] Закачка завершена."_s);
    EXPECT_TRUE(out.contains(u"[Уведомление] Видео сохранено без обложки: "_s + world.service.url(u"thumbs/missing.jpg"_s) +
                             u": HTTP 404\n"_s))
        << out.toStdString();
}

// Turned off on the command line or in the settings file: a file without the
// service's tags and without a cover, the thumbnail never asked for.
TEST_F(HlsTagged, WithoutMetadataTheFileIsBare)
{
    QDir().mkpath(world.service.root() + u"/thumbs"_s);
    ASSERT_TRUE(peers::makePicture(world.service.root() + u"/thumbs/c.jpg"_s));
    const struct {
        const char* what;
        QByteArray settings;
        QStringList arguments;
    } cases[] = {
        {"--no-metadata", {}, {u"--no-metadata"_s}},
        {"write metadata=0", "write metadata=0\n", {}},
    };
    int n = 120;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(world.settings(c.settings));
        const QString id = videoId(n++);
        putTaggedVideo(id, world.service.url(u"thumbs/c.jpg"_s));
        const QString out = download(id, c.arguments);
        EXPECT_FALSE(out.contains(u"[Warning]"_s)) << out.toStdString();
        const QString file = saveDir + id + u".mp4"_s;
        EXPECT_NEAR(peers::probeDuration(file), kSeconds, 0.5);
        const peers::ProbedFile probed = peers::probeTagsAndCover(file);
        ASSERT_TRUE(probed.read);
        for (const char* tag : {"title", "artist", "date", "description", "comment"})
            EXPECT_FALSE(probed.tags.contains(QString::fromLatin1(tag))) << tag;
        EXPECT_TRUE(probed.coverCodecs.isEmpty());
        EXPECT_TRUE(world.service.requests().filter(u"/thumbs/"_s).isEmpty());
    }
    // The switch is for that start only: the settings file still has it on.
    writeIni(world.settings());
    const QString id = videoId(n++);
    putTaggedVideo(id, world.service.url(u"thumbs/c.jpg"_s));
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir, u"--no-metadata"_s});
    ASSERT_TRUE(kovinta.waitForFinished(120000));
    EXPECT_EQ(kovinta.exitCode(), 0);
    const QByteArray ini = test_env::readFile(settingsFolder() + u"kovinta.ini"_s);
    EXPECT_FALSE(ini.contains("write metadata=0")) << ini.toStdString();
}

}  // namespace
