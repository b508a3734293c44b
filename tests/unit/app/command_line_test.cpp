#include "app/command_line.h"

#include <QFile>
#include <QRegularExpression>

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
    EXPECT_FALSE(parseCommandLine(args({"-platform", "offscreen", "--tray"})).startHidden);
    EXPECT_EQ(parseCommandLine(args({"--help"})).mode, Mode::Help);
    EXPECT_EQ(parseCommandLine(args({"--version"})).mode, Mode::Version);

    const CommandLine download = parseCommandLine(args({"--download", "http://x/y.flv", "--save", "a b.flv"}));
    EXPECT_EQ(download.mode, Mode::Download);
    EXPECT_EQ(download.links, QStringList{QStringLiteral("http://x/y.flv")});
    EXPECT_EQ(download.saveName, QStringLiteral("a b.flv"));
    EXPECT_TRUE(download.saveGiven);
    EXPECT_FALSE(parseCommandLine(args({"--download", "l"})).saveGiven);
    EXPECT_FALSE(download.noMetadata);
    // --no-metadata belongs to a download, wherever it stands; the window knows no such option.
    EXPECT_TRUE(parseCommandLine(args({"--download", "l", "--no-metadata"})).noMetadata);
    EXPECT_TRUE(parseCommandLine(args({"--no-metadata", "--download", "l"})).noMetadata);
    EXPECT_FALSE(parseCommandLine(args({"--no-metadata", "l"})).noMetadata);
    EXPECT_TRUE(usageText().contains(QStringLiteral("--no-metadata")));
    // An empty save name is the empty save field: the default folder and a name from the link.
    const CommandLine emptySave = parseCommandLine(args({"--download", "l", "--save", ""}));
    EXPECT_EQ(emptySave.mode, Mode::Download);
    EXPECT_TRUE(emptySave.saveGiven);

    // Several links follow --download, up to the next option, and keep their order.
    const struct {
        QStringList arguments;
        QStringList links;
        QString saveName;
    } several[] = {
        {args({"--download", "a", "b", "c"}), args({"a", "b", "c"}), {}},
        {args({"--save", "d/", "--download", "a", "b"}), args({"a", "b"}), QStringLiteral("d/")},
        {args({"--download", "a", "b", "--save", "d/"}), args({"a", "b"}), QStringLiteral("d/")},
    };
    for (const auto& c : several) {
        const CommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, Mode::Download) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(parsed.links, c.links);
        EXPECT_EQ(parsed.saveName, c.saveName);
    }

    // Qt's own options pass through with their value.
    EXPECT_EQ(parseCommandLine(args({"-platform", "offscreen"})).mode, Mode::Window);
}

TEST(CommandLineParsing, ADownloadRefusesWhatItDoesNotKnow)
{
    for (const QStringList& bad :
         {args({"--download"}), args({"--download", "l", "--bogus"}), args({"--download", "l", "--save"}),
          args({"x", "--download", "l"}), args({"--tray", "--download", "l"}), args({"--download", "l", "-session"}),
          // A link after another option is a stray argument.
          args({"--download", "a", "--save", "d/", "b"})}) {
        const CommandLine parsed = parseCommandLine(bad);
        EXPECT_EQ(parsed.mode, CommandLine::Mode::Error) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

// Files of links come with -i (or --input-file), each in its place; the
// links given as arguments are kept apart and go first.
TEST(CommandLineParsing, FilesOfLinksAreNamedWithI)
{
    const struct {
        QStringList arguments;
        QStringList links;
        QStringList files;
    } cases[] = {
        {args({"--download", "-i", "list.txt"}), {}, args({"list.txt"})},
        {args({"--download", "-i", "-"}), {}, args({"-"})},
        {args({"-i", "a.txt", "--download", "--save", "d/"}), {}, args({"a.txt"})},
        {args({"--download", "x", "y", "--input-file", "a.txt", "-i", "b.txt"}), args({"x", "y"}),
         args({"a.txt", "b.txt"})},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, CommandLine::Mode::Download) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(parsed.links, c.links);
        EXPECT_EQ(parsed.inputFiles, c.files);
    }
    for (const QStringList& bad : {args({"--download", "-i"}), args({"--download", "--save", "d/"}),
                                   args({"--download", "-i", "a.txt", "b"})}) {
        const CommandLine parsed = parseCommandLine(bad);
        EXPECT_EQ(parsed.mode, CommandLine::Mode::Error) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(parsed.error.isEmpty());
    }
    // The window takes no files of links: "-i" is an argument it ignores.
    EXPECT_EQ(parseCommandLine(args({"-i", "a.txt"})).mode, CommandLine::Mode::Window);
    EXPECT_TRUE(usageText().contains(QStringLiteral("-i, --input-file FILE")));
}

TEST(CommandLineParsing, TheWindowIgnoresWhatItDoesNotKnow)
{
    struct Case {
        QStringList arguments;
        bool startHidden;
        QStringList ignored;
    };
    const Case cases[] = {
        // A session manager's restart: Qt's option and its value are Qt's.
        {args({"-session", "10d2e3f4a5b6"}), false, {}},
        {args({"--tray", "-session", "10d2e3f4a5b6"}), true, {}},
        // A launcher's file or link.
        {args({"/home/u/clip.flv"}), false, args({"/home/u/clip.flv"})},
        {args({"--tray", "https://rutube.ru/video/abc/"}), true, args({"https://rutube.ru/video/abc/"})},
        {args({"--bogus", "--tray"}), false, args({"--bogus", "--tray"})},
        {args({"--save", "x"}), false, args({"--save", "x"})},
        {args({"--TRAY"}), false, args({"--TRAY"})},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, CommandLine::Mode::Window) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(parsed.startHidden, c.startHidden) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(parsed.ignored, c.ignored) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(HandOverAnswer, SaysInOneLineWhereTheLinksWent)
{
    const struct {
        TakenLinks taken;
        QByteArray answer;
    } cases[] = {
        {{}, {}},
        {{1, 0, 0, {}}, "kovinta: handed to the running program: queued\n"},
        {{0, 1, 0, {}}, "kovinta: handed to the running program: downloading\n"},
        {{3, 0, 1, {QStringLiteral("--x"), QStringLiteral("notes.txt")}},
         "kovinta: handed to the running program: 3 queued; not taken (a download runs and the queue is off); "
         "ignored: --x notes.txt\n"},
        {{0, 0, 0, {}, 2}, "kovinta: handed to the running program: 2 already in the queue\n"},
        {{1, 0, 0, {}, 1}, "kovinta: handed to the running program: queued; already in the queue\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handOverAnswer(c.taken), c.answer);
}

TEST(HandOverRequest, SaysShowOrTrayAndCarriesTheLinks)
{
    const QStringList links{QStringLiteral("http://h/a.flv"), QStringLiteral("https://rutube.ru/video/x/")};
    const HandOver shown = parseHandOverRequest(handOverRequest(false, links));
    EXPECT_TRUE(shown.show);
    EXPECT_EQ(shown.links, links);
    const HandOver tray = parseHandOverRequest(handOverRequest(true, {}));
    EXPECT_FALSE(tray.show);
    EXPECT_TRUE(tray.links.isEmpty());
    // A text with a line break is no link: it never becomes two.
    const HandOver broken =
        parseHandOverRequest(handOverRequest(false, {QStringLiteral("http://h/a\nhttp://h/b"), links.first()}));
    EXPECT_EQ(broken.links, QStringList{links.first()});
    EXPECT_FALSE(parseHandOverRequest(QByteArray()).show);
}

// The options a man page entry or a line of --help begins with: "--tray",
// "-i", "--input-file", ...
QStringList optionsIn(const QStringList& heads)
{
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    QStringList found;
    for (const QString& head : heads)
        for (const QRegularExpressionMatch& match : option.globalMatch(head))
            found << match.captured(1);
    found.sort();
    found.removeDuplicates();
    return found;
}

// The man page lists the options --help lists, no more, no fewer.
TEST(Usage, TheManPageAndHelpListTheSameOptions)
{
    QFile page(QStringLiteral(KOVINTA_SOURCE_DIR "/data/kovinta.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(page.readAll()).split(QLatin1Char('\n'));
    QStringList pageHeads;  // the line after each .TP of the OPTIONS section
    bool inOptions = false;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral(".SH")))
            inOptions = lines[i] == QStringLiteral(".SH OPTIONS");
        if (inOptions && lines[i] == QStringLiteral(".TP"))
            pageHeads << QString(lines[i + 1]).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    }
    QStringList helpHeads;  // the lines of --help that begin with an option
    for (const QString& line : usageText().split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("  -")))
            helpHeads << line.trimmed().section(QStringLiteral("  "), 0, 0);
    const QStringList inPage = optionsIn(pageHeads);
    EXPECT_GE(inPage.size(), 6) << inPage.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(inPage, optionsIn(helpHeads));
}
