#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The list of downloads: links waiting their turn, the one under way, and how
// the others ended. Kept in a file of the program folder, rewritten whole
// (atomically) on every change, so that it survives a crash or a logout.

enum class QueueState { Waiting, Resolving, Downloading, Done, Failed, Cancelled };

struct QueueEntry {
    quint64 id = 0;   // given by the queue; not stored
    QString link;
    QString file;     // the file it is saved into, decided when it was added
    QueueState state = QueueState::Waiting;
    QString message;  // why it failed, as logged
    // It was under way when the program ended: it starts again into its own
    // file (continued where the tool can).
    bool interrupted = false;

    bool operator==(const QueueEntry&) const = default;
};

// The state's name in the file ("waiting", "done", ...).
QString queueStateName(QueueState state);

// The file's text: a first line "kovinta queue 1", then one line per entry:
// state, link, file and message separated by tabs; a tab, a line break, a
// carriage return or a backslash inside a field is written \t, \n, \r or \\.
QByteArray formatQueue(const QList<QueueEntry>& entries);

struct ParsedQueue {
    QList<QueueEntry> entries;  // every line that could be read
    int damagedLines = 0;       // lines that could not
    bool knownHeader = true;    // the first line is this program's
    bool damaged() const { return damagedLines > 0 || !knownHeader; }
};
// Reads a queue file's text. An entry that was resolving or downloading comes
// back waiting and interrupted.
ParsedQueue parseQueue(const QByteArray& text);

class DownloadQueue final {
public:
    const QList<QueueEntry>& entries() const { return m_entries; }
    qsizetype count() const { return m_entries.size(); }
    // Index of the entry with `id`, or -1.
    qsizetype indexOf(quint64 id) const;
    const QueueEntry* find(quint64 id) const;

    // Appends `entry` (its id is given here); returns the id.
    quint64 add(QueueEntry entry);
    void setEntries(QList<QueueEntry> entries);  // as loaded; ids given anew
    bool remove(quint64 id);
    bool moveUp(quint64 id);
    bool moveDown(quint64 id);
    // A failed or cancelled entry waits again.
    bool retry(quint64 id);
    // Removes every entry that is done, failed or cancelled.
    void clearFinished();
    void setState(quint64 id, QueueState state, const QString& message = {});
    void setFile(quint64 id, const QString& file);
    // The first waiting entry's id, or 0.
    quint64 nextWaiting() const;

private:
    QList<QueueEntry> m_entries;
    quint64 m_lastId = 0;
};

struct LoadedQueue {
    QList<QueueEntry> entries;
    QString setAside;  // a damaged file was renamed to this; empty otherwise
};
// Reads the queue file at `path` (none: an empty queue). A damaged file is
// renamed to "<path>.damaged" (an older one of that name replaced) and what
// could be read of it is kept.
LoadedQueue loadQueueFile(const QString& path);
// Writes the queue file atomically; false when it could not be written.
bool saveQueueFile(const QString& path, const QList<QueueEntry>& entries);
