#pragma once

#include "download/download_queue.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QThread;

// Keeps queue.txt up to date without holding up the event loop. Changes come
// in bursts (an entry starts: resolving, downloading, its file settled; a
// batch of links), and each write is the whole file, synced to disk: the
// writer takes the newest state of the queue, waits a moment for the rest of
// the burst and writes it once, on a thread of its own. A failed write is said
// once for its cause, as before; the next change writes the whole queue again.
class QueueFileWriter final : public QObject {
    Q_OBJECT
public:
    // How long a change waits for the rest of its burst.
    static constexpr int kBurstMs = 200;

    explicit QueueFileWriter(QString path, QObject* parent = nullptr);
    ~QueueFileWriter() override;  // writes what is still to be written
    QueueFileWriter(const QueueFileWriter&) = delete;
    QueueFileWriter& operator=(const QueueFileWriter&) = delete;

    const QString& path() const { return m_path; }

    // The queue as it is now: written within kBurstMs, with the changes that
    // follow it meanwhile.
    void schedule(const QList<QueueEntry>& entries, bool paused);
    // Writes what is still to be written now, after any write under way, and
    // returns when it is on disk. Why it failed, or empty.
    QString flush();
    // A write is waiting or under way.
    bool pending() const { return m_timer.isActive() || m_writing > 0; }

Q_SIGNALS:
    // A write failed for a cause other than the last failure's (the system's
    // text, e.g. "File too large"); a write that succeeds resets it.
    void failed(const QString& failure);
    // Every write that was asked for is on disk (or failed).
    void settled();

private:
    void writeNow();
    void ended(quint64 write, const QString& failure);

    QString m_path;
    QTimer m_timer;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;  // lives on m_thread
    // The newest state, not yet handed to the thread.
    QList<QueueEntry> m_entries;
    bool m_paused = false;
    bool m_dirty = false;
    int m_writing = 0;         // writes handed to the thread and not ended yet
    quint64 m_lastWrite = 0;   // the number of the last write handed over
    quint64 m_lastEnded = 0;   // of the last write whose end was taken
    QString m_lastFailure;
};
