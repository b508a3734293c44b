// The service's lists read from any bytes. The input is pieces split at NUL
// bytes: a list link, the series' information, then the pages the service
// answers in turn (over again from the first once all were served). In a page
// "@@@" stands for the number of the fetch, so that a few pieces can name new
// pages and new videos without end; a piece opening with byte 1, 2 or 3 is a
// failed, timed-out or cancelled fetch. Checked: a list link names its kind
// and a number and reads back from the service's own form; a page keeps only
// valid videos, a name is trimmed; and reading a whole list ends within
// kMaxListPages fetches with each video once and at most kMaxListVideos.
// Built as a libFuzzer target with Clang (KOVINTA_FUZZ) and replayed over the
// stored corpus as an ordinary test.

#include "download/json_answer.h"
#include "download/rutube_api.h"
#include "download/rutube_list.h"
#include "fuzz_support.h"

#include <QSet>

namespace {

constexpr char kTarget[] = "list pages";
const QString kApi = QStringLiteral("https://rutube.ru/api/");

bool allDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString linkPath(const RutubeListLink& link)
{
    switch (link.kind) {
    case RutubeListKind::Playlist: return QStringLiteral("plst/") + link.number;
    case RutubeListKind::Person: return QStringLiteral("video/person/") + link.number;
    case RutubeListKind::Tag: return QStringLiteral("tags/video/") + link.number;
    case RutubeListKind::TvSeries: return QStringLiteral("metainfo/tv/") + link.number;
    }
    return {};
}

void checkLink(const QString& text)
{
    const std::optional<RutubeListLink> link = parseRutubeListLink(text);
    if (!link)
        return;
    if (!allDigits(link->number))
        fuzz::fail(kTarget, "a list number that is not decimal digits", link->number);
    const QString canonical = QStringLiteral("https://rutube.ru/") + linkPath(*link) + u'/';
    if (parseRutubeListLink(canonical) != link)
        fuzz::fail(kTarget, "a list link that does not read back from its own form", canonical);
    if (!rutubeListFirstPageUrl(kApi, *link).startsWith(kApi)
        || !rutubeListFirstPageUrl(kApi, *link).contains(u'/' + link->number + u'/'))
        fuzz::fail(kTarget, "a first page that is not the list's", rutubeListFirstPageUrl(kApi, *link));
    if (rutubeListInfoUrl(kApi, *link).isEmpty() != (link->kind != RutubeListKind::TvSeries))
        fuzz::fail(kTarget, "series information for another kind, or none for a series");
}

void checkPage(const QByteArray& json)
{
    const QString name = rutubeListNameFromJson(json);
    if (name != name.trimmed())
        fuzz::fail(kTarget, "a list name with spaces around it", name);
    const std::optional<RutubeListPage> page = parseRutubeListPage(json);
    if (!page)
        return;
    if (json.size() > kListPageCapBytes)
        fuzz::fail(kTarget, "a page above the cap was read");
    if (page->videos.size() > page->resultCount)
        fuzz::fail(kTarget, "more videos than results", QString::number(page->videos.size()));
    for (const RutubeListVideo& video : page->videos)
        if (!isRutubeVideoId(video.id) || !isHttpAddress(video.link))
            fuzz::fail(kTarget, "a video without a valid id or link", video.id + u' ' + video.link);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> pieces = fuzz::bytesOf(data, size).split('\0');
    checkLink(QString::fromUtf8(pieces[0]));
    for (qsizetype i = 1; i < pieces.size(); ++i)
        checkPage(pieces[i]);

    const RutubeListLink link =
        parseRutubeListLink(QString::fromUtf8(pieces[0])).value_or(RutubeListLink{RutubeListKind::TvSeries, QStringLiteral("7")});
    const QList<QByteArray> pages = pieces.mid(2);
    int fetches = 0;
    int pageFetches = 0;
    bool cancelServed = false;
    const QString infoUrl = rutubeListInfoUrl(kApi, link);
    const ListPageFetch fetch = [&](const QString& url) {
        ++fetches;
        PageResult result;
        if (url == infoUrl) {
            result.end = PageEnd::Complete;
            result.body = pieces.value(1);
            return result;
        }
        ++pageFetches;
        if (pages.isEmpty())
            return result;
        QByteArray page = pages[(pageFetches - 1) % pages.size()];
        if (page.startsWith('\x01'))
            return result;
        if (page.startsWith('\x02')) {
            result.timedOut = true;
            return result;
        }
        if (page.startsWith('\x03')) {
            cancelServed = true;
            result.end = PageEnd::Cancelled;
            return result;
        }
        result.end = PageEnd::Complete;
        result.body = page.replace("@@@", QByteArray::number(pageFetches).rightJustified(3, '0'));
        return result;
    };
    QString heardName;
    const RutubeListRead read =
        readRutubeList(link, kApi, fetch, [] { return false; }, [&](const QString& name) { heardName = name; });

    if (pageFetches > kMaxListPages || fetches > pageFetches + 1)
        fuzz::fail(kTarget, "more fetches than the page limit", QString::number(fetches));
    if (read.end == ListEnd::Reading || (read.end == ListEnd::Cancelled) != cancelServed)
        fuzz::fail(kTarget, "a list that did not end, or a cancel not heard or heard unasked", QString::number(int(read.end)));
    if (read.end == ListEnd::TooManyPages && pageFetches != kMaxListPages)
        fuzz::fail(kTarget, "too many pages before the limit", QString::number(pageFetches));
    if (read.videos.size() > kMaxListVideos)
        fuzz::fail(kTarget, "more videos than the limit", QString::number(read.videos.size()));
    QSet<QString> ids;
    for (const RutubeListVideo& video : read.videos) {
        if (ids.contains(video.id))
            fuzz::fail(kTarget, "a video twice", video.id);
        ids.insert(video.id);
    }
    if (heardName != read.name)
        fuzz::fail(kTarget, "the name heard is not the name read", heardName);
    const bool failedPageDue = read.end == ListEnd::PageFailed || read.end == ListEnd::TimedOut || read.end == ListEnd::Stalled;
    if (read.failedPage.isEmpty() == failedPageDue)
        fuzz::fail(kTarget, "the failed page is named when none failed, or not named", read.failedPage);
    const QList<ListLogLine> lines = listEndLines(read, 30);
    const Msg last = read.end == ListEnd::Cancelled ? Msg::OperationCanceled
                     : read.videos.isEmpty()        ? Msg::FileNotFound
                                                    : Msg::ListFound;
    if (lines.isEmpty() || lines.last().id != last)
        fuzz::fail(kTarget, "the log does not end with what was found");
    return 0;
}
