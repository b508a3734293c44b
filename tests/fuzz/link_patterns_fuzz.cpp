// The pattern file read as any bytes: every entry is one non-empty line that
// is no comment and opens with no byte-order mark, there are no more entries
// than lines, and the entries written one a line (LF, CR LF or CR) read back
// the same; name and expression of each entry are pieces of it. Built as a
// libFuzzer target with Clang (KOVINTA_FUZZ) and replayed over the stored
// corpus as an ordinary test.

#include "core/link_patterns.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "link patterns";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = fuzz::bytesOf(data, size);
    const LinkPatternTable table = parseLinkPatterns(text);
    if (table.count() > text.count('\n') + text.count('\r') + 1)
        fuzz::fail(kTarget, "more entries than lines", QString::number(table.count()));
    for (qsizetype i = 0; i < table.count(); ++i) {
        const QString& entry = table.entry(i);
        if (entry.isEmpty() || entry.startsWith(u';') || entry.startsWith(u'#') || entry.startsWith(QChar(0xFEFF))
            || entry.contains(u'\n') || entry.contains(u'\r'))
            fuzz::fail(kTarget, "an entry that is no pattern line", entry);
        const QString name = table.name(i);
        const QString expression = table.expression(i);
        if (!entry.startsWith(name) || !entry.endsWith(expression) || name.contains(u' ')
            || (!name.isEmpty() && name.size() + 1 + expression.size() != entry.size()))
            fuzz::fail(kTarget, "a name or expression that is not the entry's", entry);
    }
    for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
        const QByteArray written = table.entries().join(QString::fromLatin1(lineBreak)).toUtf8();
        if (parseLinkPatterns(written) != table)
            fuzz::fail(kTarget, "the entries written one a line read back otherwise", QString::fromUtf8(written.left(2000)));
    }
    return 0;
}
