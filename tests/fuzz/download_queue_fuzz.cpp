// The queue file read as any bytes: no more entries than lines, each with a
// link and a file, none left resolving or downloading; what was read is written
// and reads back the same. The same bytes cut at NUL into links, files and
// messages make entries that the writer and the reader carry through
// unchanged. Built as a libFuzzer target with Clang (KOVINTA_FUZZ) and replayed
// over the stored corpus as an ordinary test.

#include "download/download_queue.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "queue file";

// The file keeps no mark of an interrupted entry: it reads back waiting.
QList<QueueEntry> asStored(QList<QueueEntry> entries)
{
    for (QueueEntry& entry : entries)
        entry.interrupted = false;
    return entries;
}

void checkRoundTrip(const QList<QueueEntry>& entries, const QList<QueueEntry>& expected)
{
    const QByteArray text = formatQueue(entries);
    const ParsedQueue reread = parseQueue(text);
    if (reread.damaged() || reread.newerFormat)
        fuzz::fail(kTarget, "the written queue reads as damaged", QString::fromUtf8(text.left(2000)));
    if (asStored(reread.entries) != expected)
        fuzz::fail(kTarget, "the written queue reads back otherwise", QString::fromUtf8(text.left(2000)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = fuzz::bytesOf(data, size);
    const ParsedQueue parsed = parseQueue(text);
    const qsizetype lines = text.count('\n') + 1;
    if (parsed.entries.size() + parsed.damagedLines >= lines && !text.isEmpty())
        fuzz::fail(kTarget, "more entries than lines", QString::number(parsed.entries.size()));
    if (parsed.newerFormat && (!parsed.entries.isEmpty() || parsed.damagedLines != 0 || parsed.damaged()))
        fuzz::fail(kTarget, "a newer file that was read, or called damaged");
    for (const QueueEntry& entry : parsed.entries) {
        if (entry.link.isEmpty() || entry.file.isEmpty())
            fuzz::fail(kTarget, "an entry without its link or file");
        if (entry.state == QueueState::Resolving || entry.state == QueueState::Downloading)
            fuzz::fail(kTarget, "an entry still under way after a restart", queueStateName(entry.state));
        if (entry.interrupted && entry.state != QueueState::Waiting)
            fuzz::fail(kTarget, "an interrupted entry that does not wait", queueStateName(entry.state));
    }
    checkRoundTrip(parsed.entries, asStored(parsed.entries));

    // Entries of any text: link, file and message at NUL, the state from the
    // first byte of the link.
    const QList<QByteArray> fields = text.split('\0');
    QList<QueueEntry> made;
    for (qsizetype i = 0; i + 2 < fields.size(); i += 3) {
        QueueEntry entry;
        entry.link = QString::fromUtf8(fields[i]);
        entry.file = QString::fromUtf8(fields[i + 1]);
        entry.message = QString::fromUtf8(fields[i + 2]);
        entry.state = static_cast<QueueState>(fields[i].isEmpty() ? 0 : static_cast<std::uint8_t>(fields[i][0]) % 6);
        if (entry.link.isEmpty() || entry.file.isEmpty())
            continue;  // the queue holds none such
        made.append(entry);
    }
    QList<QueueEntry> expected = made;
    for (QueueEntry& entry : expected)
        if (entry.state == QueueState::Resolving || entry.state == QueueState::Downloading)
            entry.state = QueueState::Waiting;
    checkRoundTrip(made, expected);
    return 0;
}
