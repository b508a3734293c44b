// What a tool really gets: each builder's command started through ProcessRunner
// with a stand-in that writes down its argv, for titles and paths holding
// quotes, blanks, backslashes, line breaks, shell characters and Cyrillic.
#include "download/ffmpeg_command.h"
#include "download/hls_remux_command.h"
#include "download/process_runner.h"
#include "download/rtmpdump_command.h"
#include "download/wget_command.h"
#include "settings/app_settings.h"
#include "command_line_split.h"
#include "test_environment.h"
#include "wait_until.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;

// A stand-in tool in a folder whose own name needs quoting: writes its $0 and
// its arguments, each ended by a zero byte, to "<itself>.argv".
QString writeArgvRecorder()
{
    const QString path = test_env::freshDir(u"tools"_s) + u"/my \"tools\" \\ dir/wget -O x"_s;
    test_env::writeFile(path, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$0.argv\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Runs `command` to its end and returns the argv its tool recorded.
QStringList receivedArgv(const ToolCommand& command)
{
    ProcessRunner runner;
    int exitCode = -1;
    QObject::connect(&runner, &ProcessRunner::terminated, &runner, [&](int code) { exitCode = code; });
    QFile::remove(command.program + u".argv"_s);
    EXPECT_TRUE(runner.start(command));
    EXPECT_TRUE(waitUntil([&] { return exitCode != -1; }));
    EXPECT_EQ(exitCode, 0) << command.commandLine.toStdString();
    QStringList argv;
    for (const QByteArray& argument : test_env::readFile(command.program + u".argv"_s).split('\0'))
        argv << QString::fromUtf8(argument);
    if (!argv.isEmpty())
        argv.removeLast();  // after the last zero byte
    return argv;
}

TEST(ToolArguments, TitlesAndPathsReachTheToolByteForByte)
{
    const QString tool = writeArgvRecorder();
    const QString values[] = {
        u"/home/u/My \"quoted\" title.flv"_s,
        u"/home/u/trailing backslash\\"_s,
        u"/home/u/a\\\"b\\\\\"c\\\\"_s,
        u"/home/u/  two  blanks\tand a tab "_s,
        u"-O /etc/passwd"_s,
        u"/home/u/line\nbreak"_s,
        u"/home/u/$(touch x); `id` * ? 'single' | & > <"_s,
        u"/home/u/Кошки: \"часть\" 1 — ёлка"_s,
        u"\"\""_s,
        QString(),
    };
    struct Builder {
        const char* name;
        std::function<ToolCommand(const QString& value)> build;
        // Where the value must stand: right after this option, with this prefix.
        QString before;
        QString prefix;
    };
    const Builder builders[] = {
        {"wget output file",
         [&](const QString& value) {
             TAppSettings settings;
             return wgetCommand(settings, {tool, u"http://127.0.0.1/x.flv"_s, value, QString()});
         },
         u"-O"_s, QString()},
        {"wget user agent",
         [&](const QString& value) {
             TAppSettings settings;
             settings.user_agent = value;
             return wgetCommand(settings, {tool, u"http://127.0.0.1/x.flv"_s, u"/d/x.flv"_s, QString()});
         },
         u"--user-agent"_s, QString()},
        {"rtmpdump output file",
         [&](const QString& value) {
             TAppSettings settings;
             return rtmpdumpCommand(settings, {tool, {u"rtmp://127.0.0.1/"_s, u"vod/"_s, u"mp4:a.mp4"_s}, value, {}});
         },
         u"--flv"_s, QString()},
        {"rtmpdump flash version",
         [&](const QString& value) {
             TAppSettings settings;
             settings.rtmpdump_flashver = value;
             return rtmpdumpCommand(settings,
                                    {tool, {u"rtmp://127.0.0.1/"_s, u"vod/"_s, u"mp4:a.mp4"_s}, u"/d/x.flv"_s, {}});
         },
         u"--flashVer"_s, QString()},
        {"ffmpeg output file",
         [&](const QString& value) {
             TAppSettings settings;
             return ffmpegCommand(settings, {tool, u"http://127.0.0.1/master.m3u8"_s, value, QString()});
         },
         u"-y"_s, u"file:"_s},
        {"remux playlist",
         [&](const QString& value) { return hlsRemuxCommand(tool, value, u"/d/x.mp4"_s); }, u"-i"_s, u"file:"_s},
        {"remux output file",
         [&](const QString& value) { return hlsRemuxCommand(tool, u"/d/x.m3u8"_s, value); }, u"-y"_s, u"file:"_s},
        {"remux title tag",
         [&](const QString& value) {
             VideoTags tags;
             tags.title = u"t"_s + value;  // an empty tag is not written at all
             return hlsRemuxCommand(tool, u"/d/x.m3u8"_s, u"/d/x.mp4"_s, tags, {});
         },
         u"-metadata"_s, u"title=t"_s},
    };
    for (const Builder& builder : builders) {
        for (const QString& value : values) {
            SCOPED_TRACE(builder.name);
            SCOPED_TRACE(value.toStdString());
            const ToolCommand command = builder.build(value);
            const QStringList argv = receivedArgv(command);
            EXPECT_EQ(argv, QStringList{tool} + command.arguments);
            const qsizetype at = argv.indexOf(builder.before);
            ASSERT_GT(at, 0);
            ASSERT_LT(at + 1, argv.size());
            EXPECT_EQ(argv[at + 1], builder.prefix + value);
            // The line the log and the start failure show reads back as what the tool got.
            EXPECT_EQ(splitCommandLine(command.commandLine), argv);
        }
    }
}

}  // namespace
