#include "download/argument_quoting.h"

QString quoteArgument(QStringView value)
{
    const QChar backslash = QLatin1Char('\\');
    const QChar quote = QLatin1Char('"');
    QString quoted;
    quoted.reserve(value.size() + 2);
    quoted += quote;
    qsizetype backslashes = 0;
    for (const QChar c : value) {
        if (c == backslash) {
            ++backslashes;
            continue;
        }
        if (c == quote) {
            quoted.append(QString(backslashes * 2 + 1, backslash));
        } else {
            quoted.append(QString(backslashes, backslash));
        }
        quoted += c;
        backslashes = 0;
    }
    // The closing quote follows, so trailing backslashes must be doubled too.
    quoted.append(QString(backslashes * 2, backslash));
    quoted += quote;
    return quoted;
}
