#include "download/link_batch.h"

QStringList linkListLines(QStringView text)
{
    QStringList lines;
    for (const QStringView line : text.tokenize(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            lines << trimmed.toString();
    }
    return lines;
}

namespace {

// The words of a line: what stands between blanks (spaces, tabs, any other).
QStringList wordsOf(const QString& line)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line.at(i).isSpace();
        if (blank && start >= 0) {
            words << line.sliced(start, i - start);
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

}  // namespace

LinkBatch sortLinkBatch(QStringView text, const std::function<bool(const QString&)>& isLink,
                        const QSet<QString>& present)
{
    LinkBatch batch;
    QSet<QString> seen = present;
    for (const QString& line : linkListLines(text)) {
        bool anyLink = false;
        for (const QString& word : wordsOf(line)) {
            if (!isLink(word))
                continue;
            anyLink = true;
            if (seen.contains(word)) {
                ++batch.duplicates;
                continue;
            }
            seen.insert(word);
            batch.links << word;
        }
        if (!anyLink)
            batch.notLinks << line;
    }
    return batch;
}

ShownLines linesToShow(const QStringList& all, qsizetype lines, qsizetype width)
{
    ShownLines shown;
    for (const QString& line : all) {
        if (shown.lines.size() >= lines) {
            ++shown.more;
            continue;
        }
        shown.lines << (line.size() > width ? line.first(width - 1) + QChar(0x2026) : line);
    }
    return shown;
}
