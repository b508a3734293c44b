#include "app/command_line.h"

namespace {

bool isQtOptionWithValue(const QString& argument)
{
    // Qt's own options that take a value; QApplication removes them from argv.
    static const QStringList options{QStringLiteral("-platform"), QStringLiteral("-display"),
                                     QStringLiteral("-session"),  QStringLiteral("-style"),
                                     QStringLiteral("-stylesheet"), QStringLiteral("-platformtheme"),
                                     QStringLiteral("-plugin"),   QStringLiteral("-qwindowgeometry"),
                                     QStringLiteral("-qwindowtitle"), QStringLiteral("-qwindowicon")};
    return options.contains(argument);
}

// A command-line download takes only its own options: a mistyped one must not
// start a download the user did not ask for.
CommandLine parseDownload(const QStringList& arguments)
{
    CommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        auto value = [&](QString& target) {
            if (i + 1 >= arguments.size()) {
                result.mode = CommandLine::Mode::Error;
                result.error = argument + QStringLiteral(" needs a value");
                return false;
            }
            target = arguments.at(++i);
            return true;
        };
        if (argument == QLatin1String("--download")) {
            result.mode = CommandLine::Mode::Download;
            // The links, up to the next option.
            while (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('-')))
                result.links << arguments.at(++i);
        } else if (argument == QLatin1String("-i") || argument == QLatin1String("--input-file")) {
            QString file;
            if (!value(file))
                return result;
            result.inputFiles << file;
        } else if (argument == QLatin1String("--save")) {
            if (!value(result.saveName))
                return result;
            result.saveGiven = true;
        } else if (argument == QLatin1String("--no-metadata")) {
            result.noMetadata = true;
        } else if (isQtOptionWithValue(argument)) {
            QString qtValue;
            if (!value(qtValue))
                return result;
        } else {
            result.mode = CommandLine::Mode::Error;
            result.error = QStringLiteral("unknown argument: ") + argument;
            return result;
        }
    }
    if (result.links.isEmpty() && result.inputFiles.isEmpty()) {
        result.mode = CommandLine::Mode::Error;
        result.error = QStringLiteral("--download needs a link or -i FILE");
    }
    return result;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.mode = CommandLine::Mode::Help;
            return result;
        }
        if (argument == QLatin1String("--version")) {
            result.mode = CommandLine::Mode::Version;
            return result;
        }
    }
    if (arguments.contains(QStringLiteral("--download")))
        return parseDownload(arguments);

    // The window: a session manager restarts it with "-session ID", a launcher
    // may hand it a file or a link. Only an exact "--tray" in the first place
    // changes anything; everything else is ignored, never a reason not to start.
    result.startHidden = !arguments.isEmpty() && arguments.first() == QLatin1String("--tray");
    for (qsizetype i = result.startHidden ? 1 : 0; i < arguments.size(); ++i) {
        if (isQtOptionWithValue(arguments.at(i)))
            ++i;
        else
            result.ignored << arguments.at(i);
    }
    return result;
}

QByteArray handOverRequest(bool startHidden, const QStringList& candidates)
{
    QByteArray request = startHidden ? "tray\n" : "show\n";
    for (const QString& candidate : candidates) {
        // A line break would make one argument two lines: such a text is no link.
        if (!candidate.contains(QLatin1Char('\n')) && !candidate.contains(QLatin1Char('\r')))
            request += candidate.toUtf8() + '\n';
    }
    return request;
}

HandOver parseHandOverRequest(const QByteArray& request)
{
    HandOver handOver;
    QList<QByteArray> lines = request.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return handOver;
    handOver.show = lines.takeFirst() == "show";
    for (const QByteArray& line : std::as_const(lines)) {
        if (!line.isEmpty())
            handOver.links << QString::fromUtf8(line);
    }
    return handOver;
}

QByteArray handOverAnswer(const TakenLinks& taken)
{
    QStringList parts;
    auto count = [&parts](int n, const QString& what) {
        if (n == 1)
            parts << what;
        else if (n > 1)
            parts << QStringLiteral("%1 %2").arg(n).arg(what);
    };
    count(taken.started, QStringLiteral("downloading"));
    count(taken.queued, QStringLiteral("queued"));
    count(taken.refused, QStringLiteral("not taken (a download runs and the queue is off)"));
    count(taken.already, QStringLiteral("already in the queue"));
    if (!taken.ignored.isEmpty())
        parts << QStringLiteral("ignored: ") + taken.ignored.join(QLatin1Char(' '));
    if (parts.isEmpty())
        return {};
    return (QStringLiteral("kovinta: handed to the running program: ") + parts.join(QStringLiteral("; ")) +
            QLatin1Char('\n'))
        .toUtf8();
}

QString usageText()
{
    return QStringLiteral(
        "Usage: kovinta [--tray] [LINK...]\n"
        "       kovinta --download [LINK...] [-i FILE] [--save NAME] [--no-metadata]\n"
        "\n"
        "  --tray             start hidden in the tray\n"
        "  LINK...            download these links (queued); a program already\n"
        "                     running takes them, and this start ends\n"
        "  --download LINK... download each LINK in turn without a window; every log\n"
        "                     line goes to standard output (exit 0 all complete, 1 one\n"
        "                     failed or was not found, 2 an unknown link or bad\n"
        "                     arguments, 130 stopped by a signal)\n"
        "  -i, --input-file FILE\n"
        "                     with --download: also download the links of FILE, one a\n"
        "                     line, after those given (blank lines and lines beginning\n"
        "                     with '#' are skipped; '-' reads the standard input)\n"
        "  --save NAME        file, or folder ending in '/', to save to, as in the save\n"
        "                     field (default: the last save folder)\n"
        "  --no-metadata      with --download: write no title, author, date,\n"
        "                     description or cover into the saved video files\n"
        "  --help             show this text\n"
        "  --version          show the version\n");
}

bool displayAvailable(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("-platform")) || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
