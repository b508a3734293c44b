#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {
QStringList args(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* a : list)
        result << QString::fromUtf8(a);
    return result;
}
}  // namespace

TEST(CommandLineParsing, ModesAndValues)
{
    using Mode = CommandLine::Mode;
    EXPECT_EQ(parseCommandLine({}).mode, Mode::Window);
    EXPECT_FALSE(parseCommandLine({}).startHidden);
    EXPECT_TRUE(parseCommandLine(args({"--tray"})).startHidden);
    // Only the first argument is examined, exactly: otherwise the window is shown.
    EXPECT_FALSE(parseCommandLine(args({"--TRAY"})).startHidden);
    EXPECT_EQ(parseCommandLine(args({"--TRAY"})).mode, Mode::Window);
    EXPECT_FALSE(parseCommandLine(args({"-platform", "offscreen", "--tray"})).startHidden);
    EXPECT_EQ(parseCommandLine(args({"--help"})).mode, Mode::Help);
    EXPECT_EQ(parseCommandLine(args({"--version"})).mode, Mode::Version);

    const CommandLine download = parseCommandLine(args({"--download", "http://x/y.flv", "--save", "a b.flv"}));
    EXPECT_EQ(download.mode, Mode::Download);
    EXPECT_EQ(download.link, QStringLiteral("http://x/y.flv"));
    EXPECT_EQ(download.saveName, QStringLiteral("a b.flv"));
    EXPECT_TRUE(download.saveGiven);
    EXPECT_FALSE(parseCommandLine(args({"--download", "l"})).saveGiven);
    // An empty save name is the empty save field: the program folder and a name from the link.
    const CommandLine emptySave = parseCommandLine(args({"--download", "l", "--save", ""}));
    EXPECT_EQ(emptySave.mode, Mode::Download);
    EXPECT_TRUE(emptySave.saveGiven);

    // Qt's own options pass through with their value.
    EXPECT_EQ(parseCommandLine(args({"-platform", "offscreen"})).mode, Mode::Window);
}

TEST(CommandLineParsing, BadArgumentsAreErrors)
{
    for (const QStringList& bad : {args({"--download"}), args({"--save", "x"}), args({"--save", ""}), args({"--bogus"}),
                                   args({"--download", "l", "--save"}), args({"x", "--tray"}), args({"--tray", "x"})}) {
        const CommandLine parsed = parseCommandLine(bad);
        EXPECT_EQ(parsed.mode, CommandLine::Mode::Error) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}
