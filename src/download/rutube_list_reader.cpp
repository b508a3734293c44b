#include "download/rutube_list_reader.h"

#include "naming/proxy_string.h"
#include "naming/web_page.h"

#include <memory>

RutubeListReader::RutubeListReader(QObject* parent) : QObject(parent), m_jobs(this) {}

RutubeListReader::~RutubeListReader() = default;

void RutubeListReader::read(const RutubeListLink& link, const TAppSettings& settings)
{
    auto result = std::make_shared<RutubeListRead>();
    const auto work = [this, result, link, settings](const LatestJob::TicketPtr& ticket) {
        const QString proxy = Proxy_string(settings);
        const std::function<bool()> cancelled = LatestJob::cancelFlag(ticket);
        const ListPageFetch fetch = [&](const QString& url) {
            return Get_page_result(url, proxy, settings, kListPageCapBytes, cancelled, AnswerKind::Json);
        };
        // Posted to this object's thread; the destructor waits for this
        // thread, so the object is still there.
        const auto tell = [this, ticket](const QString& name) {
            QMetaObject::invokeMethod(
                this,
                [this, ticket, name] {
                    if (m_jobs.isCurrent(ticket))
                        Q_EMIT reading(name);
                },
                Qt::QueuedConnection);
        };
        *result = readRutubeList(link, settings.api_prefix, fetch, cancelled, tell);
    };
    m_jobs.start(work, [this, result] { Q_EMIT finished(*result); });
}

bool RutubeListReader::cancel()
{
    return m_jobs.cancel();
}
