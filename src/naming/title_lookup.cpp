#include "naming/title_lookup.h"

#include "naming/file_names.h"
#include "naming/web_page.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

QString trackInfoUrl(const QString& prefix, const QString& trackId)
{
    return prefix + trackId + QStringLiteral(".html");
}

int titleLookupTimeout(std::uint8_t getNameTimeout)
{
    return getNameTimeout >= 2 && getNameTimeout <= 9 ? getNameTimeout : 4;
}

bool titleElementArrived(const QByteArray& received)
{
    return received.toLower().contains("</title>");
}

QString pageTitle(const QByteArray& page)
{
    // What "<title><![CDATA[(.+)]]></title>" (any case, greedy) finds, by plain
    // search: the first opening, and the last closing after it. The expression
    // rescans from every start position, and a page that opens the element many
    // times and never closes it took seconds.
    static constexpr QByteArrayView opening = "<title><![cdata[";
    static constexpr QByteArrayView closing = "]]></title>";
    const QByteArray lower = page.toLower();  // ASCII only: offsets stay those of `page`
    const qsizetype open = lower.indexOf(opening);
    if (open < 0)
        return {};
    const qsizetype begin = open + opening.size();
    const qsizetype close = lower.lastIndexOf(closing);
    if (close <= begin)
        return {};
    return QString::fromUtf8(page.mid(begin, close - begin));
}

QString videoInfoTitle(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isObject() ? document.object().value(QLatin1String("title")).toString() : QString();
}

QString titleSavePath(const QString& title, const QString& fieldText)
{
    // Safe_file_name trims blanks and control characters first.
    const QString name = Safe_file_name(title);
    if (name.isEmpty())
        return {};
    return Join_save_path(name, fieldText);
}

TThreadGetName::TThreadGetName(Request request, QObject* parent) : QThread(parent), m_request(std::move(request)) {}

TThreadGetName::~TThreadGetName()
{
    cancel();
    wait();
}

void TThreadGetName::run()
{
    PageRequest page;
    page.url = m_request.url;
    if (!m_request.leadUrl.isEmpty()) {
        PageRequest lead;
        lead.url = m_request.leadUrl;
        lead.proxy = m_request.proxy;
        lead.fallback = ProxyFallback::Direct;
        lead.userAgent = m_request.userAgent;
        lead.referer = m_request.referer;
        lead.accept = "application/json";
        lead.timeoutSeconds = m_request.timeoutSeconds;
        lead.capBytes = kJsonCapBytes;  // read whole: a cut JSON answer is no answer
        lead.cancelled = [this] { return m_cancelled.load(); };
        const PageResult answer = fetchPage(lead);
        if (answer.end == PageEnd::Cancelled || m_cancelled)
            return;
        page.url = m_request.urlAfterLead ? m_request.urlAfterLead(answer.body) : QString();
        if (page.url.isEmpty()) {
            Q_EMIT delivered({});
            return;
        }
    }
    page.proxy = m_request.proxy;
    // Without a proxy of its own the lookup goes straight to the server, whatever
    // proxy the environment names.
    page.fallback = ProxyFallback::Direct;
    page.userAgent = m_request.userAgent;
    page.referer = m_request.referer;
    if (m_request.videoInfo)
        page.accept = "application/json";
    page.timeoutSeconds = m_request.timeoutSeconds;
    page.maxBytes = kTitlePageLimit;
    if (!m_request.videoInfo)
        page.enough = &titleElementArrived;
    page.cancelled = [this] { return m_cancelled.load(); };
    const PageResult result = fetchPage(page);
    if (result.end == PageEnd::Cancelled || m_cancelled)
        return;
    Q_EMIT delivered(result.body);
}

void AutoNameWait::arm()
{
    m_armed = true;
    m_ticks = 0;
    m_pending.reset();
}

void AutoNameWait::disarm()
{
    m_armed = false;
    m_ticks = 0;
    m_pending.reset();
}

bool AutoNameWait::Put_pending_name(const QString& link, const QString& name, const QString& currentLink)
{
    if (!m_armed || link != currentLink)
        return false;
    m_pending = Pending{link, name};
    return true;
}

std::optional<QString> AutoNameWait::Take_pending_name(const QString& currentLink)
{
    std::optional<Pending> pending = std::exchange(m_pending, std::nullopt);
    if (!pending || pending->link != currentLink)
        return std::nullopt;
    return pending->name;
}

AutoNameWait::TickResult AutoNameWait::tick(int limit, bool lookupRunning, const QString& currentLink)
{
    if (m_ticks >= limit) {
        disarm();
        return {Step::GiveUp, std::nullopt};
    }
    ++m_ticks;
    if (std::optional<QString> name = Take_pending_name(currentLink)) {
        disarm();
        return {Step::Download, *name};
    }
    if (!lookupRunning) {
        disarm();
        return {Step::Download, std::nullopt};
    }
    return {Step::Wait, std::nullopt};
}
