// The program's arguments, any list of them (the input cut at NUL bytes): help
// and version win wherever they stand; a download has links or files of links
// (-i FILE), each one of the arguments and a file only right after -i or
// --input-file, and takes a save name only from --save; an error says what was
// wrong; the window starts hidden only for a first "--tray" and ignores nothing
// that is not an argument. Built as a libFuzzer target with Clang
// (KOVINTA_FUZZ) and replayed over the stored corpus as an ordinary test.

#include "app/command_line.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "program arguments";

bool followsInputOption(const QStringList& arguments, const QString& file)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i) == file
            && (arguments.at(i - 1) == QStringLiteral("-i") || arguments.at(i - 1) == QStringLiteral("--input-file")))
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList arguments;
    if (size > 0)
        for (const QByteArray& piece : fuzz::bytesOf(data, size).split('\0'))
            arguments << QString::fromUtf8(piece);
    const CommandLine line = parseCommandLine(arguments);
    const QString shown = arguments.join(u'|');

    // The first of --help, -h and --version decides.
    std::optional<CommandLine::Mode> asked;
    for (const QString& argument : std::as_const(arguments)) {
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))
            asked = CommandLine::Mode::Help;
        else if (argument == QStringLiteral("--version"))
            asked = CommandLine::Mode::Version;
        if (asked)
            break;
    }
    if (asked ? line.mode != *asked : (line.mode == CommandLine::Mode::Help || line.mode == CommandLine::Mode::Version))
        fuzz::fail(kTarget, "help or version not for the first that asks, or unasked", shown);

    switch (line.mode) {
    case CommandLine::Mode::Download:
        if ((line.links.isEmpty() && line.inputFiles.isEmpty())
            || line.links.size() + line.inputFiles.size() >= arguments.size())
            fuzz::fail(kTarget, "a download without a link or a file of links, or more of them than arguments",
                       shown);
        for (const QString& link : line.links)
            if (!arguments.contains(link))
                fuzz::fail(kTarget, "a link that is none of the arguments", link);
        for (const QString& file : line.inputFiles)
            if (!followsInputOption(arguments, file))
                fuzz::fail(kTarget, "a file of links that does not follow -i or --input-file", file);
        if (!arguments.contains(QStringLiteral("--download")))
            fuzz::fail(kTarget, "a download without --download", shown);
        break;
    case CommandLine::Mode::Error:
        if (line.error.isEmpty() || !arguments.contains(QStringLiteral("--download")))
            fuzz::fail(kTarget, "an error without its reason, or in the window's arguments", shown);
        break;
    case CommandLine::Mode::Window:
        if (line.startHidden != (!arguments.isEmpty() && arguments.first() == QStringLiteral("--tray")))
            fuzz::fail(kTarget, "hidden without a first --tray, or shown with one", shown);
        if (line.ignored.size() > arguments.size() - (line.startHidden ? 1 : 0) || !line.links.isEmpty())
            fuzz::fail(kTarget, "more ignored arguments than arguments, or links for the window", shown);
        for (const QString& ignored : line.ignored)
            if (!arguments.contains(ignored))
                fuzz::fail(kTarget, "an ignored argument that is none of the arguments", ignored);
        break;
    case CommandLine::Mode::Help:
    case CommandLine::Mode::Version:
        break;
    }
    if (line.saveGiven && !arguments.contains(QStringLiteral("--save")))
        fuzz::fail(kTarget, "a save name without --save", shown);
    if (line.saveGiven && !arguments.contains(line.saveName))
        fuzz::fail(kTarget, "a save name that is none of the arguments", line.saveName);
    return 0;
}
