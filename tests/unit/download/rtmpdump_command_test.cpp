#include "download/rtmpdump_command.h"

#include "settings/app_settings.h"

#include "command_line_split.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TAppSettings baseSettings()
{
    TAppSettings settings;
    settings.timeout = 60;
    settings.rtmpdump_player = QStringLiteral("http://rutube.ru/player.swf");
    settings.rtmpdump_flashver = QStringLiteral("WIN 10,1,102,64");
    return settings;
}

RtmpdumpRequest baseRequest(const QString& app = QStringLiteral("rutube_vod_2/_definst_/"))
{
    return {QStringLiteral("/usr/bin/rtmpdump"),
            {QStringLiteral("rtmp://video-1.rutube.ru/"), app,
             QStringLiteral("mp4:vol1/movies/ab/cd/abcd.mp4?e=123&s=xyz")},
            QStringLiteral("/home/u/Downloads/clip.flv"),
            QString()};
}

TEST(RtmpdumpCommand, WholeCommandLines)
{
    struct Case {
        const char* name;
        TAppSettings settings;
        RtmpdumpRequest request;
        QString expected;
    };
    const QString tail = uR"( --playpath "mp4:vol1/movies/ab/cd/abcd.mp4?e=123&s=xyz" --swfUrl "http://rutube.ru/player.swf")"
                         uR"( --flashVer "WIN 10,1,102,64" --flv "/home/u/Downloads/clip.flv" --timeout "60")"_s;
    std::vector<Case> cases;

    cases.push_back({"plain vod application", baseSettings(), baseRequest(),
                     uR"("/usr/bin/rtmpdump" --rtmp "rtmp://video-1.rutube.ru/" --app "rutube_vod_2/_definst_/")"_s +
                         tail});

    cases.push_back({"live application", baseSettings(), baseRequest(QStringLiteral("vod/")),
                     uR"("/usr/bin/rtmpdump" --rtmp "rtmp://video-1.rutube.ru/" --app "vod/")"_s + tail +
                         u" --live"_s});

    TAppSettings socksDebug = baseSettings();
    socksDebug.proxy_using = true;
    socksDebug.proxy_type = true;
    socksDebug.debug_mode = true;
    RtmpdumpRequest viaSocks = baseRequest(QStringLiteral("vod"));
    viaSocks.proxy = QStringLiteral("socks=10.0.0.1:1080");
    cases.push_back({"socks first, live and verbose last", socksDebug, viaSocks,
                     uR"("/usr/bin/rtmpdump" --socks "10.0.0.1:1080" --rtmp "rtmp://video-1.rutube.ru/" --app "vod")"_s +
                         tail + u" --live -V"_s});

    // An HTTP proxy never reaches rtmpdump (wget takes over); no --socks then.
    TAppSettings httpProxy = baseSettings();
    httpProxy.proxy_using = true;
    RtmpdumpRequest viaHttp = baseRequest();
    viaHttp.proxy = QStringLiteral("http://10.0.0.1:3128");
    cases.push_back({"http proxy gives no socks piece", httpProxy, viaHttp,
                     uR"("/usr/bin/rtmpdump" --rtmp "rtmp://video-1.rutube.ru/" --app "rutube_vod_2/_definst_/")"_s +
                         tail});

    // The pattern lets blanks and line breaks stand around the address.
    RtmpdumpRequest untrimmed = baseRequest(QStringLiteral("vod/ "));
    untrimmed.stream.server = QStringLiteral(" \trtmp://video-1.rutube.ru/");
    untrimmed.stream.playPath = QStringLiteral("mp4:vol1/movies/ab/cd/abcd.mp4?e=123&s=xyz \r\n");
    cases.push_back({"parts trimmed", baseSettings(), untrimmed,
                     uR"("/usr/bin/rtmpdump" --rtmp "rtmp://video-1.rutube.ru/" --app "vod/")"_s + tail +
                         u" --live"_s});

    for (const Case& c : cases)
        EXPECT_EQ(rtmpdumpCommand(c.settings, c.request).commandLine, c.expected) << c.name;
}

TEST(RtmpdumpCommand, EveryValueStaysOneArgument)
{
    TAppSettings settings = baseSettings();
    settings.rtmpdump_flashver = QStringLiteral("LNX \"11\" -o /etc/x\\");
    const RtmpdumpRequest request = {QStringLiteral("/opt/my tools/rtmpdump"),
                                     {QStringLiteral("rtmp://h:1935/"), QStringLiteral("vod/"),
                                      QStringLiteral("mp4:a\" --flv \"/tmp/x.mp4")},
                                     QStringLiteral("/home/u/-r clip\\.flv"),
                                     QString()};
    const QStringList expected = {
        QStringLiteral("--rtmp"), QStringLiteral("rtmp://h:1935/"),
        QStringLiteral("--app"), QStringLiteral("vod/"),
        QStringLiteral("--playpath"), QStringLiteral("mp4:a\" --flv \"/tmp/x.mp4"),
        QStringLiteral("--swfUrl"), QStringLiteral("http://rutube.ru/player.swf"),
        QStringLiteral("--flashVer"), QStringLiteral("LNX \"11\" -o /etc/x\\"),
        QStringLiteral("--flv"), QStringLiteral("/home/u/-r clip\\.flv"),
        QStringLiteral("--timeout"), QStringLiteral("60"),
        QStringLiteral("--live"),
    };
    const ToolCommand command = rtmpdumpCommand(settings, request);
    EXPECT_EQ(command.program, QStringLiteral("/opt/my tools/rtmpdump"));
    EXPECT_EQ(command.arguments, expected);
    EXPECT_EQ(splitCommandLine(command.commandLine), QStringList{command.program} + expected);
}

TEST(RtmpdumpCommand, LiveRuleAndHttpFallbackAddress)
{
    EXPECT_TRUE(isLiveApplication(QStringLiteral("vod/")));
    EXPECT_TRUE(isLiveApplication(QStringLiteral("vod")));
    EXPECT_FALSE(isLiveApplication(QStringLiteral("VOD/")));
    EXPECT_FALSE(isLiveApplication(QStringLiteral("rutube_vod_5/")));
    EXPECT_FALSE(isLiveApplication(QStringLiteral("vod/_definst_/")));

    EXPECT_EQ(rtmpHttpFallbackAddress(QStringLiteral("http://video.rutube.ru/"),
                                      QStringLiteral("mp4:vol1/movies/x.mp4?e=1\r\n")),
              QStringLiteral("http://video.rutube.ru/vol1/movies/x.mp4?e=1"));
}

}  // namespace
