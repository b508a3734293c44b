// The quoting of a tool's arguments over any text, read back by the tests'
// split of a command line: values quoted and joined come back as the same
// values, and what a split gives, quoted again, splits the same way. Built as
// a libFuzzer target with Clang (KOVINTA_FUZZ) and replayed over the stored
// corpus as an ordinary test.

#include "download/argument_quoting.h"
#include "command_line_split.h"
#include "fuzz_support.h"

#include <QStringList>

namespace {

constexpr char kTarget[] = "argument quoting";

QString quotedLine(const QStringList& values)
{
    QString line;
    for (const QString& value : values)
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + quoteArgument(value);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));

    // The input as values, one to each piece between U+0001 characters.
    const QStringList values = text.split(QChar(1));
    const QString line = quotedLine(values);
    if (splitCommandLine(line) != values)
        fuzz::fail(kTarget, "quoted values do not split back into themselves", line);

    // The input as a command line.
    const QStringList arguments = splitCommandLine(text);
    for (const QString& argument : arguments)
        if (argument.size() > text.size())
            fuzz::fail(kTarget, "an argument longer than its command line", text);
    if (splitCommandLine(quotedLine(arguments)) != arguments)
        fuzz::fail(kTarget, "a split, quoted again, splits otherwise", text);
    return 0;
}
