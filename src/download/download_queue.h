#pragma once

#include "download/queued_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The list of downloads: links waiting their turn, the one under way, and how
// the others ended. Kept in a file of the program folder, rewritten whole
// (atomically) on every change, so that it survives a crash or a logout.

enum class QueueState { Waiting, Resolving, Downloading, Done, Failed, Cancelled };
// Still to run, or under way.
constexpr bool isUnfinished(QueueState state)
{
    return state == QueueState::Waiting || state == QueueState::Resolving || state == QueueState::Downloading;
}

struct QueueEntry {
    quint64 id = 0;   // given by the queue; not stored
    QString link;
    QString file;     // the file it is saved into, decided when it was added
    QueueState state = QueueState::Waiting;
    QString message;  // why it failed, as logged
    // It was under way when the program ended: it starts again into its own
    // file (continued where the tool can).
    bool interrupted = false;
    // The settings it was queued with; none for an entry of an older file,
    // which runs with the settings of the moment it starts.
    std::optional<QueuedSettings> settings;

    bool operator==(const QueueEntry&) const = default;
};

// The state's name in the file ("waiting", "done", ...).
QString queueStateName(QueueState state);

// The file's text: a first line "kovinta queue 2", then one line per entry:
// state, link, file, message and the settings it was queued with
// (formatQueuedSettings; left out for an entry without them) separated by
// tabs; a tab, a line break, a carriage return or a backslash inside a field
// is written \t, \n, \r or \\. A paused queue has a line "paused" right after
// the first. Files of version 1 (no settings, never paused) are read too.
QByteArray formatQueue(const QList<QueueEntry>& entries, bool paused = false);

struct ParsedQueue {
    QList<QueueEntry> entries;  // every line that could be read
    int damagedLines = 0;       // lines that could not
    bool knownHeader = true;    // the first line is this program's
    // The first line is "kovinta queue N" with N above this program's 2: a
    // newer program's file, not a damaged one (its entries are not read).
    bool newerFormat = false;
    bool paused = false;  // no entry starts until the user starts the queue
    bool damaged() const { return !newerFormat && (damagedLines > 0 || !knownHeader); }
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

    // Appends `entry` (its id is given here) with the settings it is queued
    // with, which it keeps till it runs; returns the id.
    quint64 add(QueueEntry entry, const QueuedSettings& settings);
    void setEntries(QList<QueueEntry> entries);  // as loaded; ids given anew
    bool remove(quint64 id);
    bool moveUp(quint64 id);
    bool moveDown(quint64 id);
    // The entries `ids` (in the queue's order, whatever the order of `ids`)
    // taken out and put back together before the entry now at `row`, or
    // before the first entry after it that is not moved; at the end when
    // none is (a row at or past the end). False when the order is unchanged.
    bool move(const QList<quint64>& ids, qsizetype row);
    bool moveToTop(const QList<quint64>& ids) { return move(ids, 0); }
    bool moveToBottom(const QList<quint64>& ids) { return move(ids, m_entries.size()); }
    // A failed or cancelled entry waits again.
    bool retry(quint64 id);
    // An entry stopped on its way waits again to go on from what it saved,
    // as one cut off when the program ended does.
    void requeueInterrupted(quint64 id);
    // Removes every entry that is done; failed and cancelled ones stay for retry.
    void clearDone();
    void setState(quint64 id, QueueState state, const QString& message = {});
    void setFile(quint64 id, const QString& file);
    // The first waiting entry's id, or 0.
    quint64 nextWaiting() const;
    // The entry still to run or under way that has `link` (compared without
    // the blanks and control characters at its ends), or 0: one that ended
    // may be asked for again.
    quint64 unfinishedWith(const QString& link) const;

private:
    QList<QueueEntry> m_entries;
    quint64 m_lastId = 0;
};

struct LoadedQueue {
    QList<QueueEntry> entries;
    QString setAside;  // a damaged file was renamed to this; empty otherwise
    // The file is left as it is and must not be written in this run: it is of
    // a newer format, or it is damaged and could not be set aside (`failure`).
    bool leftAlone = false;
    bool newerFormat = false;
    bool paused = false;
    QString failure;
};
// Reads the queue file at `path` (none: an empty queue). A damaged file is
// renamed to "<path>.damaged", or when that is taken to the first free of
// "<path>.damaged.2", ".3", ... (never replacing one), and what could be read of
// it is kept. A file of a newer format is not touched (`leftAlone`, nothing
// read). Temporary files of a write killed before its rename are removed.
LoadedQueue loadQueueFile(const QString& path);
// Writes the queue file whole or not at all (core/whole_file.h). Returns why
// it could not be written (the old file then is as it was); empty when written.
QString saveQueueFile(const QString& path, const QList<QueueEntry>& entries, bool paused = false);
