#include "download/rutube_list.h"

#include "download/json_answer.h"
#include "core/log_text.h"
#include "download/rutube_api.h"
#include "naming/file_names.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

std::optional<RutubeListLink> parseRutubeListLink(const QString& link)
{
    // The path after the host, whatever the host: "scheme://host[:port]" or a
    // bare "host", then the list's path, then an optional query or fragment.
    static const QRegularExpression expression(
        QStringLiteral(R"re(\A(?:[a-z][a-z0-9+.-]*://)?[^/?#\s]+/)re"
                       R"re((?:(plst)/(\d+)|(channel)/(\d+)(?:/videos)?|video/(person)/(\d+)|tags/(video)/(\d+)|metainfo/(tv)/(\d+)))re"
                       R"re(/?(?:[?#]\S*)?\z)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = expression.match(link.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    static constexpr RutubeListKind kKinds[] = {RutubeListKind::Playlist, RutubeListKind::Person,
                                                RutubeListKind::Person, RutubeListKind::Tag,
                                                RutubeListKind::TvSeries};
    for (int i = 0; i < 5; ++i) {
        if (match.hasCaptured(2 * i + 1))
            return RutubeListLink{kKinds[i], match.captured(2 * i + 2)};
    }
    return std::nullopt;
}

QString rutubeListFirstPageUrl(const QString& apiPrefix, const RutubeListLink& link)
{
    switch (link.kind) {
    case RutubeListKind::Playlist:
        return apiPrefix + QStringLiteral("playlist/custom/") + link.number + QStringLiteral("/videos?page=1&format=json");
    case RutubeListKind::Person:
        return apiPrefix + QStringLiteral("video/person/") + link.number + QStringLiteral("/?page=1&format=json");
    case RutubeListKind::Tag:
        return apiPrefix + QStringLiteral("tags/video/") + link.number + QStringLiteral("/?page=1&format=json");
    case RutubeListKind::TvSeries:
        return apiPrefix + QStringLiteral("metainfo/tv/") + link.number + QStringLiteral("/video?page=1&format=json");
    }
    return {};
}

QString rutubeListInfoUrl(const QString& apiPrefix, const RutubeListLink& link)
{
    if (link.kind != RutubeListKind::TvSeries)
        return {};
    return apiPrefix + QStringLiteral("metainfo/tv/") + link.number + QStringLiteral("/?format=json");
}

QString rutubeListNameFromJson(const QByteArray& json)
{
    if (json.size() > kListPageCapBytes)
        return {};
    const std::optional<QJsonObject> object = parseJsonObject(json);
    return object ? object->value(QLatin1String("name")).toString().trimmed() : QString();
}

std::optional<RutubeListPage> parseRutubeListPage(const QByteArray& json, const QDateTime& now)
{
    if (json.size() > kListPageCapBytes)
        return std::nullopt;
    const std::optional<QJsonObject> object = parseJsonObject(json);
    if (!object)
        return std::nullopt;
    const QJsonValue results = object->value(QLatin1String("results"));
    if (!results.isArray())
        return std::nullopt;
    RutubeListPage page;
    const QJsonArray array = results.toArray();
    page.resultCount = array.size();
    for (const QJsonValue& value : array) {
        const QJsonObject entry = value.toObject();
        RutubeListVideo video;
        video.id = entry.value(QLatin1String("id")).toString().toLower();
        video.link = entry.value(QLatin1String("video_url")).toString().trimmed();
        video.title = entry.value(QLatin1String("title")).toString();
        video.refusal = refusalFromVideo(entry, now);
        if (isRutubeVideoId(video.id) && isHttpAddress(video.link))
            page.videos.append(video);
    }
    page.hasNext = object->value(QLatin1String("has_next")).toBool();
    page.next = object->value(QLatin1String("next")).toString();
    return page;
}

QString rutubeListVideoFileName(const RutubeListVideo& video)
{
    const QString name = Safe_file_name(video.title);
    return (name.isEmpty() ? video.id : name) + QStringLiteral(".mp4");
}

QString rutubeListNextPageUrl(const QString& apiPrefix, const QString& next)
{
    if (!isHttpAddress(next))
        return {};
    const QUrl url(next);
    QString path = url.path(QUrl::FullyEncoded);
    const QString prefixPath = QUrl(apiPrefix).path(QUrl::FullyEncoded);
    static const QString root = QStringLiteral("/api/");
    if (prefixPath.size() > 1 && path.startsWith(prefixPath))
        path = path.mid(prefixPath.size());
    else if (const qsizetype at = path.indexOf(root); at >= 0)
        path = path.mid(at + root.size());
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    QString rebased = apiPrefix + path;
    if (url.hasQuery())
        rebased += u'?' + url.query(QUrl::FullyEncoded);
    return rebased;
}

bool listBrokeOff(ListEnd end)
{
    return end == ListEnd::PageFailed || end == ListEnd::TimedOut;
}

RutubeListPaging::RutubeListPaging(const QString& firstPage, const QString& apiPrefix)
    : m_apiPrefix(apiPrefix), m_pending(firstPage)
{
    m_pages.insert(firstPage);
}

void RutubeListPaging::takePage(const QByteArray& body)
{
    if (m_end != ListEnd::Reading)
        return;
    const std::optional<RutubeListPage> page = parseRutubeListPage(body);
    if (!page) {
        stop(ListEnd::PageFailed);
        return;
    }
    const qsizetype before = m_videos.size() + m_skipped.size();
    for (const RutubeListVideo& video : page->videos) {
        if (m_ids.contains(video.id))
            continue;  // a channel that gained a video meanwhile shifts its pages
        if (video.refusal) {
            m_ids.insert(video.id);
            m_skipped.append(video);
            continue;
        }
        if (m_videos.size() == kMaxListVideos) {
            m_end = ListEnd::Cut;
            m_pending.clear();
            return;
        }
        m_ids.insert(video.id);
        m_videos.append(video);
    }
    const QString next = rutubeListNextPageUrl(m_apiPrefix, page->next);
    const bool followable = page->resultCount > 0 && page->hasNext && !next.isEmpty() && !m_pages.contains(next);
    if (!followable) {
        m_end = ListEnd::Complete;
        m_pending.clear();
        return;
    }
    if (m_videos.size() == kMaxListVideos) {
        m_end = ListEnd::Cut;
        m_pending.clear();
        return;
    }
    if (m_videos.size() + m_skipped.size() == before) {
        m_end = ListEnd::Stalled;
        m_failedPage = m_pending;
        m_pending.clear();
        return;
    }
    if (m_pages.size() >= kMaxListPages) {
        m_end = ListEnd::TooManyPages;
        m_pending.clear();
        return;
    }
    m_pages.insert(next);
    m_pending = next;
}

void RutubeListPaging::stop(ListEnd end)
{
    if (m_end != ListEnd::Reading)
        return;
    m_end = end;
    if (end == ListEnd::PageFailed || end == ListEnd::TimedOut)
        m_failedPage = m_pending;
    m_pending.clear();
}

RutubeListRead readRutubeList(const RutubeListLink& link, const QString& apiPrefix, const ListPageFetch& fetch,
                              const std::function<bool()>& cancelled,
                              const std::function<void(const QString& name)>& reading)
{
    RutubeListRead read;
    const QString infoUrl = rutubeListInfoUrl(apiPrefix, link);
    if (!infoUrl.isEmpty() && !cancelled()) {
        const PageResult info = fetch(infoUrl);
        if (info.end == PageEnd::Complete)
            read.name = rutubeListNameFromJson(info.body);
    }
    if (reading)
        reading(read.name);
    RutubeListPaging paging(rutubeListFirstPageUrl(apiPrefix, link), apiPrefix);
    while (!paging.pending().isEmpty()) {
        if (cancelled()) {
            paging.stop(ListEnd::Cancelled);
            break;
        }
        const PageResult page = fetch(paging.pending());
        if (page.end == PageEnd::Cancelled || cancelled())
            paging.stop(ListEnd::Cancelled);
        else if (page.timedOut)
            paging.stop(ListEnd::TimedOut);
        else if (page.end != PageEnd::Complete)
            paging.stop(ListEnd::PageFailed);
        else
            paging.takePage(page.body);
    }
    read.end = paging.end();
    read.videos = paging.videos();
    read.skipped = paging.skipped();
    read.failedPage = paging.failedPage();
    return read;
}

QList<ListLogLine> listEndLines(const RutubeListRead& read, int timeoutSeconds)
{
    QList<ListLogLine> lines;
    switch (read.end) {
    case ListEnd::Cancelled: return {{Msg::OperationCanceled, {}}};
    case ListEnd::TimedOut:
        lines.append({Msg::ServiceNoAnswer, {QString::number(timeoutSeconds)}});
        lines.append({Msg::ListPageFailed, {read.failedPage}});
        break;
    case ListEnd::PageFailed: lines.append({Msg::ListPageFailed, {read.failedPage}}); break;
    case ListEnd::Cut: lines.append({Msg::ListCut, {QString::number(kMaxListVideos)}}); break;
    case ListEnd::Stalled: lines.append({Msg::ListStalled, {read.failedPage}}); break;
    case ListEnd::TooManyPages: lines.append({Msg::ListTooManyPages, {QString::number(kMaxListPages)}}); break;
    case ListEnd::Reading:
    case ListEnd::Complete: break;
    }
    for (const RutubeListVideo& video : read.skipped)
        lines.append({Msg::ListVideoSkipped, {video.title.trimmed().isEmpty() ? video.link : video.title.trimmed()},
                      video.refusal});
    if (!read.skipped.isEmpty())
        lines.append({Msg::ListSkipped, {QString::number(read.skipped.size())}});
    if (read.videos.isEmpty())
        lines.append({Msg::FileNotFound, {}});
    else
        lines.append({Msg::ListFound, {QString::number(read.videos.size())}});
    return lines;
}

namespace {

// Every argument at once: one that holds "%1" stays as it is.
QString withArguments(const QString& text, const QStringList& arguments)
{
    switch (arguments.size()) {
    case 0: return text;
    case 1: return text.arg(arguments[0]);
    case 2: return text.arg(arguments[0], arguments[1]);
    default: return text.arg(arguments[0], arguments[1], arguments[2]);
    }
}

}  // namespace

QString listLineText(const ListLogLine& line, bool russian)
{
    QStringList arguments = line.arguments;
    if (line.refusal) {
        const RefusalLine reason = refusalLine(*line.refusal);
        arguments << errorReason(withArguments(messageText(reason.id, russian), reason.arguments));
    }
    return withArguments(messageText(line.id, russian), arguments);
}
