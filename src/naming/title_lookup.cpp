#include "naming/title_lookup.h"

#include "core/regex_matcher.h"
#include "naming/file_names.h"
#include "naming/web_page.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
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
    // The expression is tried at every opener, and from each it scans to the end
    // of the page for a closer: a page full of openers without a closer after
    // them kept the window busy for minutes. With no closer after the first
    // opener there is no title; with one, the first opener matches in one scan.
    const QByteArray lower = page.toLower();
    const qsizetype opener = lower.indexOf("<title><![cdata[");
    if (opener < 0 || lower.lastIndexOf("]]></title>") <= opener + qsizetype(std::strlen("<title><![cdata[")))
        return {};
    RegexMatcher matcher(
        QStringLiteral(R"re(\<title\>(?:\<!\[CDATA\[)(.+)(?:]]\>)\<\/title\>)re"),
        RegexMatcher::CaseInsensitive | RegexMatcher::MultiLine | RegexMatcher::DotAll | RegexMatcher::Extended);
    matcher.setSubject(QString::fromUtf8(page));
    return matcher.match() ? matcher.group(1) : QString();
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
    page.proxy = m_request.proxy;
    // Without a proxy of its own the lookup goes straight to the server, whatever
    // proxy the environment names.
    page.fallback = ProxyFallback::Direct;
    page.userAgent = m_request.userAgent;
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
