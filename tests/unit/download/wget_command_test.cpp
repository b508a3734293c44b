#include "download/wget_command.h"

#include "settings/app_settings.h"

#include "command_line_split.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kUserAgent = QStringLiteral("Opera/9.80 (Windows NT 6.1; U; ru) Presto/2.6.30 Version/10.63");

TAppSettings baseSettings()
{
    TAppSettings settings;
    settings.user_agent = kUserAgent;
    settings.site_host = QStringLiteral("rutube.ru");
    settings.tries = 3;
    settings.timeout = 60;
    return settings;
}

WgetRequest baseRequest()
{
    return {QStringLiteral("/usr/bin/wget"), QStringLiteral("http://video.example/x.flv"),
            QStringLiteral("/home/u/Downloads/clip.flv"), QString()};
}

TEST(WgetCommand, WholeCommandLines)
{
    struct Case {
        const char* name;
        TAppSettings settings;
        WgetRequest request;
        QString expected;
    };
    const QString head = uR"("/usr/bin/wget" --user-agent "Opera/9.80 (Windows NT 6.1; U; ru) Presto/2.6.30 Version/10.63")"
                         uR"( --referer "https://rutube.ru/" --tries "3" --read-timeout "60" -O "/home/u/Downloads/clip.flv")"_s;
    std::vector<Case> cases;

    cases.push_back({"no proxy, no rate", baseSettings(), baseRequest(),
                     head + uR"( --no-proxy -- "http://video.example/x.flv")"_s});

    TAppSettings httpProxyRate = baseSettings();
    httpProxyRate.proxy_using = true;
    httpProxyRate.wget_limit_speed = true;
    httpProxyRate.wget_speed = 200;
    WgetRequest viaHttp = baseRequest();
    viaHttp.proxy = QStringLiteral("http://10.0.0.1:3128");
    cases.push_back({"http proxy and rate", httpProxyRate, viaHttp,
                     head + uR"( -e http_proxy="http://10.0.0.1:3128" --limit-rate="200k" -- "http://video.example/x.flv")"_s});

    // A file an earlier run began: wget goes on from its end.
    WgetRequest continued = baseRequest();
    continued.continuePartial = true;
    cases.push_back({"continuing a partial file", baseSettings(), continued,
                     uR"("/usr/bin/wget" --user-agent "Opera/9.80 (Windows NT 6.1; U; ru) Presto/2.6.30 Version/10.63")"
                     uR"( --referer "https://rutube.ru/" --tries "3" --read-timeout "60" -c -O "/home/u/Downloads/clip.flv" --no-proxy)"
                     uR"( -- "http://video.example/x.flv")"_s});

    TAppSettings socksProxy = baseSettings();
    socksProxy.proxy_using = true;
    socksProxy.proxy_type = true;
    WgetRequest viaSocks = baseRequest();
    viaSocks.proxy = QStringLiteral("socks=10.0.0.1:1080");
    cases.push_back({"socks proxy string handed over as it is", socksProxy, viaSocks,
                     head + uR"( -e http_proxy="socks=10.0.0.1:1080" -- "http://video.example/x.flv")"_s});

    TAppSettings other = baseSettings();
    other.tries = 255;
    other.timeout = 0;
    other.wget_limit_speed = true;
    other.wget_speed = 32767;
    WgetRequest odd = {QStringLiteral("/opt/My Tools\\/wget"), QStringLiteral(" \r\nhttp://h/a\"b --c\\\r\n"),
                       QStringLiteral("/home/u/\"q\" clip\\"), QString()};
    cases.push_back({"quotes, blanks, trailing backslashes and a link to trim", other, odd,
                     uR"("/opt/My Tools\/wget" --user-agent "Opera/9.80 (Windows NT 6.1; U; ru) Presto/2.6.30 Version/10.63")"
                     uR"( --referer "https://rutube.ru/" --tries "255" --read-timeout "0" -O "/home/u/\"q\" clip\\" --no-proxy --limit-rate="32767k")"
                     uR"( -- "http://h/a\"b --c\\")"_s});

    for (const Case& c : cases)
        EXPECT_EQ(wgetCommand(c.settings, c.request).commandLine, c.expected) << c.name;
}

TEST(WgetCommand, EveryValueStaysOneArgumentAndTheLinkComesAfterTheOptionsEnd)
{
    TAppSettings settings = baseSettings();
    settings.proxy_using = true;
    settings.wget_limit_speed = true;
    settings.wget_speed = 50;
    settings.user_agent = QStringLiteral("agent \"x\" -O /etc/passwd");
    const WgetRequest request = {QStringLiteral("/opt/my tools/wget"),
                                 QStringLiteral("\t-O/tmp/evil http://h/\" -e robots=off \n"),
                                 QStringLiteral("/home/u/--output clip.flv"),
                                 QStringLiteral("http://proxy host:8080")};

    const ToolCommand command = wgetCommand(settings, request);
    const QStringList expected = {
        QStringLiteral("--user-agent"), QStringLiteral("agent \"x\" -O /etc/passwd"),
        QStringLiteral("--referer"), QStringLiteral("https://rutube.ru/"),
        QStringLiteral("--tries"), QStringLiteral("3"),
        QStringLiteral("--read-timeout"), QStringLiteral("60"),
        QStringLiteral("-O"), QStringLiteral("/home/u/--output clip.flv"),
        QStringLiteral("-e"), QStringLiteral("http_proxy=http://proxy host:8080"),
        QStringLiteral("--limit-rate=50k"),
        QStringLiteral("--"), QStringLiteral("-O/tmp/evil http://h/\" -e robots=off"),
    };
    EXPECT_EQ(command.program, QStringLiteral("/opt/my tools/wget"));
    EXPECT_EQ(command.arguments, expected);
    EXPECT_EQ(splitCommandLine(command.commandLine), QStringList{command.program} + expected);
}

}  // namespace
