#include "download/speed_limit.h"

#include "download/ffmpeg_command.h"
#include "download/hls_downloader.h"
#include "settings/app_settings.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TAppSettings limited(bool on, int kilobytes)
{
    TAppSettings settings;
    settings.wget_limit_speed = on;
    settings.wget_speed = static_cast<std::int16_t>(kilobytes);
    settings.hls_connections = 8;
    return settings;
}

// The Http page's limit reaches every downloader the same way: wget's KB/s,
// nothing when the box is off or the speed is not above zero.
TEST(SpeedLimit, TheSettingReachesTheSegmentDownloaderAsOneTotal)
{
    struct Case {
        bool on;
        int kilobytes;
        qint64 bytes;
    };
    for (const Case c : {Case{true, 2000, 2'048'000}, Case{true, 1, 1024}, Case{true, 32767, 33'553'408},
                         Case{false, 2000, 0}, Case{true, 0, 0}, Case{true, -5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.on << ' ' << c.kilobytes);
        const TAppSettings settings = limited(c.on, c.kilobytes);
        EXPECT_EQ(speedLimitBytesPerSecond(settings), c.bytes);
        const FetchOptions options = hlsFetchOptions(settings);
        // The whole limit for the fetcher, not a share of each connection.
        EXPECT_EQ(options.maxBytesPerSecond, c.bytes);
        EXPECT_EQ(options.connections, 8);
    }
}

TEST(SpeedLimit, FfmpegReadsAtTheLimitsMultipleOfTheStreamsRate)
{
    struct Case {
        qint64 limitBytes;
        qint64 streamBits;
        double rate;
    };
    for (const Case c : {Case{2'048'000, 4'096'000, 4.0}, Case{250'000, 8'000'000, 0.25},
                         Case{1024, 2'000'000'000, 0.001}, Case{0, 4'096'000, 0}, Case{2'048'000, 0, 0},
                         Case{-1, 4'096'000, 0}}) {
        SCOPED_TRACE(testing::Message() << c.limitBytes << ' ' << c.streamBits);
        EXPECT_DOUBLE_EQ(ffmpegReadRate(c.limitBytes, c.streamBits), c.rate);
    }
}

TEST(SpeedLimit, FfmpegsCommandPacesItsInputOnlyWhenTheRateIsKnown)
{
    FfmpegRequest request{u"/usr/bin/ffmpeg"_s, u"http://127.0.0.1:8/hls/live.m3u8"_s, u"/tmp/v.mp4"_s, {}};
    request.bitsPerSecond = 3'000'000;
    const QStringList paced = ffmpegCommand(limited(true, 1000), request).arguments;
    const qsizetype at = paced.indexOf(u"-readrate"_s);
    ASSERT_GE(at, 0);
    EXPECT_EQ(paced.at(at + 1), u"2.731"_s);  // 1000 KB/s = 8 192 000 bits a second
    // An input option: before -i, or ffmpeg would take it for the output's.
    EXPECT_LT(at, paced.indexOf(u"-i"_s));

    EXPECT_FALSE(ffmpegCommand(limited(false, 1000), request).arguments.contains(u"-readrate"_s));
    request.bitsPerSecond = 0;
    EXPECT_FALSE(ffmpegCommand(limited(true, 1000), request).arguments.contains(u"-readrate"_s));
}

}  // namespace
