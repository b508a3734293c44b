#include "download/latest_job.h"

#include <QObject>
#include <QThread>

LatestJob::~LatestJob()
{
    cancel();
    for (QThread* thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

void LatestJob::start(std::function<void(const TicketPtr&)> work, std::function<void()> ended)
{
    cancel();
    auto ticket = std::make_shared<Ticket>();
    m_current = ticket;
    QThread* thread = QThread::create([work = std::move(work), ticket] { work(ticket); });
    // Queued to the context's thread: the work's results are read there once
    // the worker has finished with them.
    QObject::connect(thread, &QThread::finished, m_context, [this, thread, ticket, ended = std::move(ended)] {
        m_threads.removeOne(thread);
        thread->deleteLater();
        if (ticket != m_current)
            return;  // abandoned
        m_current.reset();
        ended();
    });
    m_threads.append(thread);
    thread->start();
}

bool LatestJob::cancel()
{
    if (!m_current)
        return false;
    m_current->cancelled = true;
    m_current.reset();
    return true;
}
