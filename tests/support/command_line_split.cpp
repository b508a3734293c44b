#include "command_line_split.h"

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

QStringList splitCommandLine(QStringView commandLine)
{
    const QChar backslash = QLatin1Char('\\');
    const QChar quote = QLatin1Char('"');
    const qsizetype size = commandLine.size();
    QStringList arguments;
    qsizetype i = 0;
    while (true) {
        while (i < size && isSeparator(commandLine[i]))
            ++i;
        if (i == size)
            break;

        QString argument;
        bool inQuotes = false;
        while (i < size) {
            qsizetype backslashes = 0;
            while (i < size && commandLine[i] == backslash) {
                ++backslashes;
                ++i;
            }
            if (i < size && commandLine[i] == quote) {
                argument.append(QString(backslashes / 2, backslash));
                if (backslashes % 2 == 1) {
                    argument += quote;
                    ++i;
                } else if (inQuotes && i + 1 < size && commandLine[i + 1] == quote) {
                    argument += quote;
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
                continue;
            }
            argument.append(QString(backslashes, backslash));
            if (i == size)
                break;
            if (!inQuotes && isSeparator(commandLine[i]))
                break;
            argument += commandLine[i];
            ++i;
        }
        arguments.append(argument);
    }
    return arguments;
}
