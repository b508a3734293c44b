#include "download/queue_file_writer.h"

#include <QThread>

#include <utility>

QueueFileWriter::QueueFileWriter(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_thread(new QThread(this)), m_worker(new QObject)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kBurstMs);
    connect(&m_timer, &QTimer::timeout, this, &QueueFileWriter::writeNow);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->setObjectName(QStringLiteral("queue file"));
    m_thread->start();
}

QueueFileWriter::~QueueFileWriter()
{
    flush();
    m_thread->quit();
    m_thread->wait();
}

void QueueFileWriter::schedule(const QList<QueueEntry>& entries, bool paused)
{
    m_entries = entries;
    m_paused = paused;
    m_dirty = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void QueueFileWriter::writeNow()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    ++m_writing;
    const quint64 write = ++m_lastWrite;
    // Copies of the entries (their texts are shared, never changed in place).
    QMetaObject::invokeMethod(
        m_worker,
        [this, write, path = m_path, entries = std::exchange(m_entries, {}), paused = m_paused] {
            const QString failure = saveQueueFile(path, entries, paused);
            // Posted to the writer's thread; dropped with the writer, which
            // waits for this thread before it goes.
            QMetaObject::invokeMethod(this, [this, write, failure] { ended(write, failure); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QString QueueFileWriter::flush()
{
    m_timer.stop();
    if (!m_dirty) {
        if (m_writing == 0)
            return m_lastFailure;
        // Waits for the writes under way: the next queued call runs after them.
        QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
        return m_lastFailure;
    }
    m_dirty = false;
    const quint64 write = ++m_lastWrite;
    QString failure;
    // After the writes under way, in their order.
    QMetaObject::invokeMethod(
        m_worker, [&] { failure = saveQueueFile(m_path, m_entries, m_paused); }, Qt::BlockingQueuedConnection);
    m_entries.clear();
    ++m_writing;
    ended(write, failure);
    return failure;
}

void QueueFileWriter::ended(quint64 write, const QString& failure)
{
    --m_writing;
    // An older write's end that comes after a newer one's says nothing new.
    if (write > m_lastEnded) {
        m_lastEnded = write;
        // Said once for a cause (a full disk fails every write alike).
        if (!failure.isEmpty() && failure != m_lastFailure)
            Q_EMIT failed(failure);
        m_lastFailure = failure;
    }
    if (!pending())
        Q_EMIT settled();
}
