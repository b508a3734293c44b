#include "app/command_line.h"

CommandLine parseCommandLine(const QStringList& arguments)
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
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.mode = CommandLine::Mode::Help;
            return result;
        }
        if (argument == QLatin1String("--version")) {
            result.mode = CommandLine::Mode::Version;
            return result;
        }
        if (argument.compare(QLatin1String("--tray"), Qt::CaseInsensitive) == 0) {
            // Only an exact "--tray" in the first place starts hidden; elsewhere, or
            // spelt otherwise, it is harmless and the window is shown.
            result.startHidden = result.startHidden || (i == 0 && argument == QLatin1String("--tray"));
        } else if (argument == QLatin1String("--download")) {
            if (!value(result.link))
                return result;
            result.mode = CommandLine::Mode::Download;
        } else if (argument == QLatin1String("--save")) {
            if (!value(result.saveName))
                return result;
            result.saveGiven = true;
        } else if (argument == QLatin1String("-platform") || argument == QLatin1String("-display")) {
            ++i;  // Qt's own options, with their value
        } else {
            result.mode = CommandLine::Mode::Error;
            result.error = QStringLiteral("unknown argument: ") + argument;
            return result;
        }
    }
    if (result.saveGiven && result.mode != CommandLine::Mode::Download) {
        result.mode = CommandLine::Mode::Error;
        result.error = QStringLiteral("--save needs --download");
    }
    return result;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: kovinta [--tray]\n"
        "       kovinta --download LINK [--save NAME]\n"
        "\n"
        "  --tray             start hidden in the tray\n"
        "  --download LINK    download LINK without a window; every log line goes to\n"
        "                     standard output (exit 0 complete, 1 failed or not found,\n"
        "                     2 unknown link or bad arguments, 130 stopped by a signal)\n"
        "  --save NAME        file, or folder ending in '/', to save to, as in the save\n"
        "                     field (default: the last save folder)\n"
        "  --help             show this text\n"
        "  --version          show the version\n");
}

bool displayAvailable(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("-platform")) || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
