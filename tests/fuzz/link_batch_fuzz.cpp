// Many links at once read from any text (a paste, a drop, a file of links):
// every line kept is trimmed, not blank and no comment; every link taken is a
// word of a kept line, taken once and not one already queued; the links and
// the duplicates together are every link word; a line named as no link holds
// none. Built as a libFuzzer target with Clang (KOVINTA_FUZZ) and replayed
// over the stored corpus as an ordinary test.

#include "download/link_batch.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "link batch";

// A stand-in for the pattern table: anything with a scheme.
bool isLink(const QString& word)
{
    return word.contains(QStringLiteral("://"));
}

// The words of a line: what stands between characters QChar calls blank.
QStringList wordsOf(const QString& line)
{
    QStringList words{QString()};
    for (const QChar c : line) {
        if (!c.isSpace())
            words.last() += c;
        else if (!words.last().isEmpty())
            words << QString();
    }
    if (words.last().isEmpty())
        words.removeLast();
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QStringList lines = linkListLines(text);
    qsizetype linkWords = 0;
    for (const QString& line : lines) {
        if (line.isEmpty() || line.trimmed() != line || line.startsWith(QLatin1Char('#')) ||
            line.contains(QLatin1Char('\n')))
            fuzz::fail(kTarget, "a line kept that should not be", line.left(200));
        for (const QString& word : wordsOf(line))
            linkWords += isLink(word) ? 1 : 0;
    }
    // The first link word of the text stands for one already in the queue.
    QSet<QString> present;
    for (const QString& line : lines) {
        for (const QString& word : wordsOf(line)) {
            if (present.isEmpty() && isLink(word))
                present.insert(word);
        }
    }
    const LinkBatch batch = sortLinkBatch(text, isLink, present);
    if (batch.links.size() + batch.duplicates != linkWords)
        fuzz::fail(kTarget, "links and duplicates are not every link word", QString::number(linkWords));
    QSet<QString> taken;
    for (const QString& link : batch.links) {
        if (!isLink(link) || present.contains(link) || taken.contains(link))
            fuzz::fail(kTarget, "a link taken that is none, or twice, or queued already", link.left(200));
        for (const QChar c : link) {
            if (c.isSpace())
                fuzz::fail(kTarget, "a link with a blank in it", link.left(200));
        }
        taken.insert(link);
    }
    for (const QString& notLink : batch.notLinks) {
        if (!lines.contains(notLink) || notLink.contains(QStringLiteral("://")))
            fuzz::fail(kTarget, "a line named as no link that is not a line, or holds one", notLink.left(200));
    }
    const ShownLines shown = linesToShow(batch.notLinks);
    if (shown.lines.size() + shown.more != batch.notLinks.size())
        fuzz::fail(kTarget, "lines shown and those left out are not all of them");
    for (const QString& line : shown.lines) {
        if (line.size() > 60)
            fuzz::fail(kTarget, "a line shown longer than its cut", line);
    }
    return 0;
}
