#include "download/download_queue.h"

#include "core/whole_file.h"
#include "naming/file_names.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

constexpr QByteArrayView kHeader("kovinta queue 2");
// Before the entries kept their settings.
constexpr QByteArrayView kHeaderVersion1("kovinta queue 1");
constexpr QByteArrayView kPausedLine("paused");
constexpr QByteArrayView kHeaderStem("kovinta queue ");

// "kovinta queue N", N a plain decimal number above 2.
bool isNewerHeader(QByteArrayView line)
{
    if (!line.startsWith(kHeaderStem))
        return false;
    const QByteArrayView number = line.sliced(kHeaderStem.size());
    if (number.isEmpty() || number.front() == '0')
        return false;
    for (const char c : number) {
        if (c < '0' || c > '9')
            return false;
    }
    return number != "1" && number != "2";
}

const QList<std::pair<QueueState, QString>>& stateNames()
{
    static const QList<std::pair<QueueState, QString>> names{
        {QueueState::Waiting, QStringLiteral("waiting")},
        {QueueState::Resolving, QStringLiteral("resolving")},
        {QueueState::Downloading, QStringLiteral("downloading")},
        {QueueState::Done, QStringLiteral("done")},
        {QueueState::Failed, QStringLiteral("failed")},
        {QueueState::Cancelled, QStringLiteral("cancelled")},
    };
    return names;
}

std::optional<QueueState> stateNamed(const QString& name)
{
    for (const auto& [state, text] : stateNames()) {
        if (text == name)
            return state;
    }
    return std::nullopt;
}

QString escaped(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

std::optional<QString> unescaped(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= field.size())
            return std::nullopt;
        switch (field.at(i).unicode()) {
        case '\\': out += u'\\'; break;
        case 't': out += u'\t'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace

QString queueStateName(QueueState state)
{
    for (const auto& [each, text] : stateNames()) {
        if (each == state)
            return text;
    }
    return {};
}

QByteArray formatQueue(const QList<QueueEntry>& entries, bool paused)
{
    QByteArray text = kHeader.toByteArray() + '\n';
    if (paused)
        text += kPausedLine.toByteArray() + '\n';
    for (const QueueEntry& entry : entries) {
        QStringList fields{queueStateName(entry.state), escaped(entry.link), escaped(entry.file),
                           escaped(entry.message)};
        if (entry.settings)
            fields << formatQueuedSettings(*entry.settings);
        text += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    return text;
}

ParsedQueue parseQueue(const QByteArray& text)
{
    ParsedQueue parsed;
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the text ends with a line break
    if (lines.isEmpty())
        return parsed;
    const QByteArray header = lines.takeFirst();
    parsed.knownHeader = header == kHeader || header == kHeaderVersion1;
    if (isNewerHeader(header)) {
        parsed.newerFormat = true;
        return parsed;
    }
    if (header == kHeader && !lines.isEmpty() && lines.first() == kPausedLine) {
        parsed.paused = true;
        lines.removeFirst();
    }
    for (const QByteArray& line : std::as_const(lines)) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const bool fieldsKnown = fields.size() == 4 || fields.size() == 5;
        const std::optional<QueueState> state = fieldsKnown ? stateNamed(fields.at(0)) : std::nullopt;
        const std::optional<QString> link = fieldsKnown ? unescaped(fields.at(1)) : std::nullopt;
        const std::optional<QString> file = fieldsKnown ? unescaped(fields.at(2)) : std::nullopt;
        const std::optional<QString> message = fieldsKnown ? unescaped(fields.at(3)) : std::nullopt;
        const std::optional<QueuedSettings> settings =
            fields.size() == 5 ? parseQueuedSettings(fields.at(4)) : std::nullopt;
        if (!state || !link || !file || !message || link->isEmpty() || file->isEmpty() ||
            (fields.size() == 5 && !settings)) {
            ++parsed.damagedLines;
            continue;
        }
        QueueEntry entry;
        entry.link = *link;
        entry.file = *file;
        entry.message = *message;
        entry.settings = settings;
        entry.state = *state;
        if (entry.state == QueueState::Resolving || entry.state == QueueState::Downloading) {
            entry.state = QueueState::Waiting;
            entry.interrupted = true;
        }
        parsed.entries << entry;
    }
    return parsed;
}

qsizetype DownloadQueue::indexOf(quint64 id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).id == id)
            return i;
    }
    return -1;
}

const QueueEntry* DownloadQueue::find(quint64 id) const
{
    const qsizetype i = indexOf(id);
    return i < 0 ? nullptr : &m_entries.at(i);
}

quint64 DownloadQueue::add(QueueEntry entry, const QueuedSettings& settings)
{
    entry.id = ++m_lastId;
    entry.settings = settings;
    m_entries << entry;
    return entry.id;
}

void DownloadQueue::setEntries(QList<QueueEntry> entries)
{
    m_entries.clear();
    // As they were read: an entry of an older file has no settings.
    for (QueueEntry& entry : entries) {
        entry.id = ++m_lastId;
        m_entries << std::move(entry);
    }
}

bool DownloadQueue::remove(quint64 id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    m_entries.removeAt(i);
    return true;
}

bool DownloadQueue::moveUp(quint64 id)
{
    const qsizetype i = indexOf(id);
    if (i <= 0)
        return false;
    m_entries.swapItemsAt(i, i - 1);
    return true;
}

bool DownloadQueue::moveDown(quint64 id)
{
    const qsizetype i = indexOf(id);
    if (i < 0 || i + 1 >= m_entries.size())
        return false;
    m_entries.swapItemsAt(i, i + 1);
    return true;
}

bool DownloadQueue::move(const QList<quint64>& ids, qsizetype row)
{
    const QSet<quint64> chosen(ids.cbegin(), ids.cend());
    QList<QueueEntry> moved;
    QList<QueueEntry> others;
    qsizetype before = 0;  // the entries not moved that stay above them
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (chosen.contains(m_entries.at(i).id)) {
            moved << m_entries.at(i);
        } else {
            others << m_entries.at(i);
            before += i < row ? 1 : 0;
        }
    }
    if (moved.isEmpty())
        return false;
    QList<QueueEntry> reordered = others.first(before) + moved + others.sliced(before);
    bool changed = false;
    for (qsizetype i = 0; i < reordered.size() && !changed; ++i)
        changed = reordered.at(i).id != m_entries.at(i).id;
    m_entries = std::move(reordered);
    return changed;
}

bool DownloadQueue::retry(quint64 id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    QueueEntry& entry = m_entries[i];
    if (entry.state != QueueState::Failed && entry.state != QueueState::Cancelled)
        return false;
    entry.state = QueueState::Waiting;
    entry.message.clear();
    return true;
}

void DownloadQueue::clearDone()
{
    m_entries.removeIf([](const QueueEntry& entry) { return entry.state == QueueState::Done; });
}

void DownloadQueue::setState(quint64 id, QueueState state, const QString& message)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    m_entries[i].state = state;
    m_entries[i].message = message;
    if (state != QueueState::Waiting)
        m_entries[i].interrupted = false;
}

void DownloadQueue::requeueInterrupted(quint64 id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    m_entries[i].state = QueueState::Waiting;
    m_entries[i].message.clear();
    m_entries[i].interrupted = true;
}

void DownloadQueue::setFile(quint64 id, const QString& file)
{
    const qsizetype i = indexOf(id);
    if (i >= 0)
        m_entries[i].file = file;
}

quint64 DownloadQueue::nextWaiting() const
{
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                 [](const QueueEntry& entry) { return entry.state == QueueState::Waiting; });
    return it == m_entries.cend() ? 0 : it->id;
}

quint64 DownloadQueue::unfinishedWith(const QString& link) const
{
    const QString wanted = trimBlanksAndControls(link);
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(), [&wanted](const QueueEntry& entry) {
        return isUnfinished(entry.state) && trimBlanksAndControls(entry.link) == wanted;
    });
    return it == m_entries.cend() ? 0 : it->id;
}

LoadedQueue loadQueueFile(const QString& path)
{
    LoadedQueue loaded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        removeStaleTemporaryFiles(path);
        return loaded;
    }
    const ParsedQueue parsed = parseQueue(file.readAll());
    file.close();
    if (parsed.newerFormat) {
        loaded.leftAlone = true;
        loaded.newerFormat = true;
        return loaded;
    }
    removeStaleTemporaryFiles(path);
    loaded.entries = parsed.entries;
    loaded.paused = parsed.paused;
    if (parsed.damaged()) {
        loaded.setAside = renameToFreeName(path, path + QStringLiteral(".damaged"));
        if (loaded.setAside.isEmpty()) {
            loaded.failure = qt_error_string(errno);
            loaded.leftAlone = true;
        }
    }
    return loaded;
}

QString saveQueueFile(const QString& path, const QList<QueueEntry>& entries, bool paused)
{
    return writeWholeFile(path, formatQueue(entries, paused));
}
