#include "download/ffmpeg_command.h"

#include "settings/app_settings.h"

#include "command_line_split.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Qt::Literals::StringLiterals;

FfmpegRequest request()
{
    return {u"/usr/bin/ffmpeg"_s, u"http://127.0.0.1:8/hls/master.m3u8?a=1&b=\"2\""_s,
            u"/home/u/Videos/-odd \"name\".mp4"_s, u"http://10.0.0.1:3128"_s};
}

TEST(FfmpegCommandLine, CopiesTheStreamIntoAnMp4WithTheSettingsOfTheMoment)
{
    TAppSettings settings;
    settings.user_agent = u"Agent \"7\""_s;
    settings.site_host = u"rutube.ru"_s;
    settings.timeout = 30;
    settings.proxy_using = false;
    const ToolCommand command = ffmpegCommand(settings, request());
    const QStringList expected = {
        u"-hide_banner"_s, u"-nostdin"_s, u"-nostats"_s, u"-progress"_s, u"pipe:1"_s, u"-user_agent"_s,
        u"Agent \"7\""_s, u"-referer"_s, u"https://rutube.ru/"_s, u"-http_proxy"_s, QString(), u"-rw_timeout"_s, u"30000000"_s, u"-protocol_whitelist"_s,
        u"http,https,tcp,tls,crypto,httpproxy"_s, u"-live_start_index"_s, u"0"_s, u"-i"_s, u"http://127.0.0.1:8/hls/master.m3u8?a=1&b=\"2\""_s,
        u"-c"_s, u"copy"_s, u"-f"_s, u"mp4"_s, u"-y"_s, u"file:/home/u/Videos/-odd \"name\".mp4"_s};
    EXPECT_EQ(command.program, u"/usr/bin/ffmpeg"_s);
    EXPECT_EQ(command.arguments, expected);
    EXPECT_EQ(splitCommandLine(command.commandLine), QStringList{command.program} + expected);

    settings.proxy_using = true;
    settings.timeout = 0;
    const QStringList proxied = ffmpegCommand(settings, request()).arguments;
    EXPECT_EQ(proxied.at(proxied.indexOf(u"-http_proxy"_s) + 1), u"http://10.0.0.1:3128"_s);
    EXPECT_FALSE(proxied.contains(u"-rw_timeout"_s));
}


TEST(FfmpegProgress, GaugeAgainstTheDurationAmountInMegabytes)
{
    FfmpegProgressParser parser(QLocale::c(), 60);
    EXPECT_EQ(parser.line(u"out_time_us=N/A"_s), FfmpegProgressUpdate{});
    EXPECT_EQ(parser.line(u"out_time_us=-23000"_s).gauge, 0);
    EXPECT_EQ(parser.line(u"out_time_us=15000000"_s).gauge, 25);
    EXPECT_EQ(parser.line(u"out_time_us=59999999"_s).gauge, 99);
    EXPECT_EQ(parser.line(u"out_time_us=61000000"_s).gauge, 100);
    EXPECT_EQ(parser.line(u"total_size=1572864"_s).downloaded, u"1.50 MB"_s);
    EXPECT_EQ(parser.line(u"total_size=N/A"_s), FfmpegProgressUpdate{});
    EXPECT_EQ(parser.line(u"progress=end"_s).gauge, 100);
    // With the length known, ffmpeg's own Duration line changes nothing.
    EXPECT_EQ(parser.line(u"  Duration: 00:00:10.00, start: 1.4, bitrate: N/A"_s), FfmpegProgressUpdate{});
}

TEST(FfmpegProgress, WithoutAKnownLengthFfmpegsDurationLineGivesIt)
{
    FfmpegProgressParser parser(QLocale(QLocale::German), 0);
    EXPECT_EQ(parser.line(u"out_time_us=5000000"_s), FfmpegProgressUpdate{});
    const FfmpegProgressUpdate duration = parser.line(u"  Duration: 01:02:03.50, start: 1.400000, bitrate: N/A"_s);
    EXPECT_EQ(duration.total, u"1:02:04"_s);
    EXPECT_DOUBLE_EQ(parser.durationSeconds(), 3723.5);
    EXPECT_EQ(parser.line(u"out_time_us=372350000"_s).gauge, 10);
    EXPECT_EQ(parser.line(u"total_size=1610612736"_s).downloaded, u"1.536,00 MB"_s);
    // A live stream has no length: the gauge stays.
    FfmpegProgressParser live(QLocale::c(), 0);
    EXPECT_EQ(live.line(u"  Duration: N/A, start: 1.4, bitrate: N/A"_s), FfmpegProgressUpdate{});
    EXPECT_FALSE(live.line(u"progress=end"_s).gauge.has_value());
}

TEST(FfmpegProgress, AWrittenLengthShortOfTheVideosIsAShortfall)
{
    struct Case {
        double duration;          // the service's length, 0 for none
        const char* durationLine; // ffmpeg's own, or nullptr
        qint64 lastOutTimeUs;     // -1: no progress line at all
        double allowed;           // the playlist's target duration, 0: none known (2 s)
        bool fellShort;
    };
    const Case cases[] = {
        {60, nullptr, 59'960'000, 0, false},   // the last frame: whole
        {60, nullptr, 58'100'000, 0, false},   // within 2 s (the service rounds)
        {60, nullptr, 57'900'000, 0, true},    // more than 2 s short
        {3600, nullptr, 3'540'000'000, 0, true}, // a minute of an hour is missing, however small a share
        {600, nullptr, 594'500'000, 6, false}, // within one 6 s segment
        {600, nullptr, 593'900'000, 6, true},  // more than one segment short
        {45, nullptr, 36'000'000, 0, true},    // a segment broke off
        {45, nullptr, -1, 0, true},            // nothing written
        {0, "  Duration: 00:00:45.00, start: 0.0, bitrate: N/A", 36'000'000, 0, true},
        {0, "  Duration: 00:00:45.00, start: 0.0, bitrate: N/A", 44'960'000, 0, false},
        {0, nullptr, 1'000'000, 0, false},     // a live stream has no length to fall short of
    };
    for (const Case& c : cases) {
        FfmpegProgressParser parser(QLocale::c(), c.duration, c.allowed);
        if (c.durationLine)
            parser.line(QString::fromLatin1(c.durationLine));
        if (c.lastOutTimeUs >= 0)
            parser.line(u"out_time_us=%1"_s.arg(c.lastOutTimeUs));
        parser.line(u"progress=end"_s);
        EXPECT_EQ(parser.fellShort(), c.fellShort) << c.duration << " " << c.lastOutTimeUs;
    }
}

TEST(FfmpegProgress, OutTimeFarBeyondTheLengthGivesAFullGauge)
{
    // The quotient of such a time and the length is beyond what an int holds;
    // it was converted before it was clamped (undefined behaviour, found by fuzzing).
    struct Case {
        double length;
        const char* line;
    };
    for (const Case& c : {Case{60, "out_time_us=9223372036854775807"}, Case{0.001, "out_time_us=21474836480000"},
                          Case{1e-300, "out_time_us=5"}}) {
        FfmpegProgressParser parser(QLocale::c(), c.length);
        EXPECT_EQ(parser.line(QString::fromLatin1(c.line)).gauge, 100) << c.length << ' ' << c.line;
    }
}

TEST(FfmpegProgress, LengthsNoVideoHasStillShowAsHoursMinutesSeconds)
{
    // The length comes from the service's answer or ffmpeg's log: beyond what
    // qint64 holds it used to come out as negative hours.
    EXPECT_EQ(formatDuration(3723.4), u"1:02:03"_s);
    EXPECT_EQ(formatDuration(1e300), u"2500000000000000:00:00"_s);
    EXPECT_EQ(formatDuration(std::numeric_limits<double>::infinity()), u"2500000000000000:00:00"_s);
    EXPECT_EQ(formatDuration(std::numeric_limits<double>::quiet_NaN()), u"0:00:00"_s);
    EXPECT_EQ(formatDuration(-5), u"0:00:00"_s);

    FfmpegProgressParser parser(QLocale::c(), 0);
    EXPECT_EQ(parser.line(u"  Duration: 99999999999999999999999:00:00.00, start: 0"_s).total,
              u"2500000000000000:00:00"_s);
    EXPECT_EQ(parser.line(u"out_time_us=1"_s).gauge, 0);
}

}  // namespace
