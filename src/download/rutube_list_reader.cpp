#include "download/rutube_list_reader.h"

#include "naming/proxy_string.h"
#include "naming/web_page.h"

#include <QThread>

#include <atomic>

struct RutubeListReader::Job {
    std::atomic<bool> cancelled{false};
    RutubeListRead result;
};

RutubeListReader::RutubeListReader(QObject* parent) : QObject(parent) {}

RutubeListReader::~RutubeListReader()
{
    cancel();
    for (QThread* thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

void RutubeListReader::read(const RutubeListLink& link, const TAppSettings& settings)
{
    cancel();
    auto job = std::make_shared<Job>();
    m_current = job;
    QThread* thread = QThread::create([this, job, link, settings] {
        const QString proxy = Proxy_string(settings);
        const auto cancelled = [job] { return job->cancelled.load(); };
        const ListPageFetch fetch = [&](const QString& url) {
            return Get_page_result(url, proxy, settings, kListPageCapBytes, cancelled);
        };
        // Posted to this object's thread; the destructor waits for this
        // thread, so the object is still there.
        const auto tell = [this, job](const QString& name) {
            QMetaObject::invokeMethod(
                this,
                [this, job, name] {
                    if (job == m_current)
                        Q_EMIT reading(name);
                },
                Qt::QueuedConnection);
        };
        job->result = readRutubeList(link, settings.api_prefix, fetch, cancelled, tell);
    });
    // Queued to this object's thread: the result is read there once the
    // worker has finished with it.
    connect(thread, &QThread::finished, this, [this, thread, job] { jobEnded(thread, job); });
    m_threads.append(thread);
    thread->start();
}

bool RutubeListReader::cancel()
{
    if (!m_current)
        return false;
    m_current->cancelled = true;
    m_current.reset();
    return true;
}

void RutubeListReader::jobEnded(QThread* thread, const std::shared_ptr<Job>& job)
{
    m_threads.removeOne(thread);
    thread->deleteLater();
    if (job != m_current)
        return;  // abandoned
    m_current.reset();
    Q_EMIT finished(job->result);
}
