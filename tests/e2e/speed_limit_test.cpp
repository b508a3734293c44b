// "Limit download speed" for today's video links, as `kovinta --download`
// with the settings file: the segment downloader holds every connection to
// one shared limit, ffmpeg's HLS path reads at the matching multiple of the
// stream's rate. The stream (made with ffmpeg) is served by nginx, all on
// 127.0.0.1, started and stopped here. How close the rates keep to the limit
// is measured by bench/hls/speed_limit.py, not here.
#include "headless_fixture.h"
#include "hls_world.h"
#include "local_peers.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSeconds = HlsWorld::kSeconds;
const QString kComplete = u"[*] Download complete."_s;

class SpeedLimitHeadless : public HeadlessTest {
protected:
    void SetUp() override
    {
        if (const QString reason = HlsWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(world.start());
        makeHome(u"speed-limit"_s);
        writePatterns(world.patternFile());
    }
    void TearDown() override { world.stop(); }

    // Saves the video `id` serving `playlist` with `http` as the settings'
    // [Http] section and `main` in [Main]: the program's output.
    QString download(const QString& id, const QString& playlist, const QByteArray& http,
                     const QByteArray& main = {})
    {
        writeIni(world.settings(main) + "[Http]\n" + http);
        world.service.putVideo(id, playlist, u"Limited"_s, kSeconds);
        QProcess kovinta;
        start(kovinta, {u"--download"_s, world.videoLink(id), u"--save"_s, saveDir});
        EXPECT_TRUE(kovinta.waitForFinished(180000));
        const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
        EXPECT_EQ(kovinta.exitCode(), 0) << out.toStdString() << kovinta.readAllStandardError().toStdString();
        EXPECT_TRUE(out.endsWith(kComplete + u'\n')) << out.toStdString();
        EXPECT_NEAR(peers::probeDuration(saveDir + id + u".mp4"_s), kSeconds, 0.5) << out.toStdString();
        return out;
    }

    static QString videoId(int n) { return u"5beed11a17000000"_s + QString::number(n).rightJustified(16, u'0'); }

    HlsWorld world;
};

// A limit far below the loopback's speed: every connection is held back and
// resumed many times, and the segments still join into the whole video.
TEST_F(SpeedLimitHeadless, TheSegmentDownloaderKeepsToTheSettingsLimitAndSavesTheWholeVideo)
{
    const struct {
        const char* connections;
        QByteArray http;
        bool limited;
    } cases[] = {
        {"1", "wget limit speed=1\nwget speed=96\n", true},
        {"4", "wget limit speed=1\nwget speed=96\n", true},
        {"4", "wget limit speed=0\nwget speed=96\n", false},
        {"4", "wget limit speed=1\nwget speed=0\n", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.http.toStdString() + c.connections);
        const QString out = download(videoId(n++), world.playlist(), c.http,
                                     QByteArray("hls connections=") + c.connections + '\n');
        const bool said = out.contains(u"[HLS] Speed limit: 96 KB/s for all connections together.\n"_s);
        EXPECT_EQ(said, c.limited) << out.toStdString();
        EXPECT_FALSE(out.contains(u"ffmpeg downloads this stream"_s)) << out.toStdString();
    }
}

// A stream the segment downloader leaves to ffmpeg (fragmented MP4): ffmpeg
// takes -readrate from the limit and the master's rate for the variant, and
// says when the playlist gives no rate to pace by.
TEST_F(SpeedLimitHeadless, FfmpegReadsAtTheMultipleOfTheVariantsRateTheLimitAllows)
{
    test_env::writeFile(world.nginx.www() + u"/hls/frag_master.m3u8"_s,
                        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=600000,AVERAGE-BANDWIDTH=400000,RESOLUTION=320x240\n"
                        "frag.m3u8\n");
    const QByteArray http = "wget limit speed=1\nwget speed=96\n";
    // 96 KB/s = 786 432 bit/s, against the average 400 000.
    const QString paced = download(videoId(10), world.playlist(false, u"frag_master.m3u8"_s), http);
    EXPECT_TRUE(paced.contains(u"ffmpeg downloads this stream"_s)) << paced.toStdString();
    EXPECT_TRUE(paced.contains(u"[HLS] Speed limit: 96 KB/s; ffmpeg reads the stream at up to 1.97× its playing speed.\n"_s))
        << paced.toStdString();

    const QString unpaced = download(videoId(11), world.playlist(false, u"frag.m3u8"_s), http);
    EXPECT_TRUE(unpaced.contains(u"[Warning] The speed limit of 96 KB/s does not apply to this stream"_s))
        << unpaced.toStdString();
}

}  // namespace
