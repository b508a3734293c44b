#include "download/rutube_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kApi = u"https://rutube.ru/api/"_s;

QString videoId(int n)
{
    return u"%1"_s.arg(n, 32, 16, QLatin1Char('0'));
}

QJsonObject videoEntry(int n, const QString& title = {})
{
    return QJsonObject{{u"id"_s, videoId(n)},
                       {u"video_url"_s, u"https://rutube.ru/video/%1/"_s.arg(videoId(n))},
                       {u"title"_s, title.isEmpty() ? u"Video %1"_s.arg(n) : title}};
}

// A page of the videos first..last (inclusive), pointing at `next` (none: the last page).
QByteArray pageOf(int first, int last, const QString& next = {})
{
    QJsonArray results;
    for (int n = first; n <= last; ++n)
        results.append(videoEntry(n));
    QJsonObject page{{u"results"_s, results}, {u"has_next"_s, !next.isEmpty()}};
    if (!next.isEmpty())
        page.insert(u"next"_s, next);
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

struct ListLinkCase {
    const char* link;
    bool list;
    RutubeListKind kind;
    const char* number;
    const char* firstPage;  // after the API prefix
};

class RutubeListLinkTest : public ::testing::TestWithParam<ListLinkCase> {};

TEST_P(RutubeListLinkTest, KindNumberAndFirstPage)
{
    const ListLinkCase& c = GetParam();
    const std::optional<RutubeListLink> link = parseRutubeListLink(QString::fromUtf8(c.link));
    if (!c.list) {
        EXPECT_FALSE(link.has_value()) << c.link;
        return;
    }
    ASSERT_TRUE(link.has_value()) << c.link;
    EXPECT_EQ(link->kind, c.kind) << c.link;
    EXPECT_EQ(link->number, QString::fromUtf8(c.number)) << c.link;
    EXPECT_EQ(rutubeListFirstPageUrl(kApi, *link), kApi + QString::fromUtf8(c.firstPage)) << c.link;
}

constexpr auto P = RutubeListKind::Playlist;
constexpr auto C = RutubeListKind::Person;
constexpr auto T = RutubeListKind::Tag;
constexpr auto S = RutubeListKind::TvSeries;

INSTANTIATE_TEST_SUITE_P(
    Forms, RutubeListLinkTest,
    ::testing::Values(
        ListLinkCase{"https://rutube.ru/plst/308547/", true, P, "308547", "playlist/custom/308547/videos?page=1&format=json"},
        ListLinkCase{"http://rutube.ru/plst/308547", true, P, "308547", "playlist/custom/308547/videos?page=1&format=json"},
        ListLinkCase{"https://rutube.ru/channel/639184/", true, C, "639184", "video/person/639184/?page=1&format=json"},
        ListLinkCase{"https://rutube.ru/channel/639184/videos/", true, C, "639184", "video/person/639184/?page=1&format=json"},
        ListLinkCase{"https://rutube.ru/video/person/313878/", true, C, "313878", "video/person/313878/?page=1&format=json"},
        ListLinkCase{"https://rutube.ru/tags/video/1800/?utm=x", true, T, "1800", "tags/video/1800/?page=1&format=json"},
        ListLinkCase{"  https://rutube.ru/metainfo/tv/42/\n", true, S, "42", "metainfo/tv/42/video?page=1&format=json"},
        // Another host, as a pattern file may name one.
        ListLinkCase{"http://127.0.0.1:8080/plst/7/", true, P, "7", "playlist/custom/7/videos?page=1&format=json"},
        ListLinkCase{"rutube.ru/plst/5/", true, P, "5", "playlist/custom/5/videos?page=1&format=json"},
        // Not lists: a video, a channel's other tab, a word for a number, a path below the list.
        ListLinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcdef/", false, P, "", ""},
        ListLinkCase{"https://rutube.ru/channel/639184/playlists/", false, P, "", ""},
        ListLinkCase{"https://rutube.ru/plst/abc/", false, P, "", ""},
        ListLinkCase{"https://rutube.ru/plst/1/2/", false, P, "", ""},
        ListLinkCase{"https://rutube.ru/plst/", false, P, "", ""},
        ListLinkCase{"https://rutube.ru/x/plst/1/", false, P, "", ""}));

TEST(RutubeListInfo, OnlyASeriesHasANameToAskFor)
{
    EXPECT_EQ(rutubeListInfoUrl(kApi, {RutubeListKind::TvSeries, u"42"_s}), kApi + u"metainfo/tv/42/?format=json"_s);
    EXPECT_TRUE(rutubeListInfoUrl(kApi, {RutubeListKind::Playlist, u"42"_s}).isEmpty());
    EXPECT_EQ(rutubeListNameFromJson(R"({"name":" Doctor Who ","id":42})"), u"Doctor Who"_s);
    EXPECT_TRUE(rutubeListNameFromJson("<html>").isEmpty());
}

TEST(RutubeListPage, KeepsValidVideosInOrderAndSkipsTheRest)
{
    const QByteArray json = R"({"has_next":true,"next":"https://rutube.ru/api/p?page=2","results":[
        {"id":"0123456789ABCDEF0123456789abcdef","video_url":"https://rutube.ru/video/0123456789abcdef0123456789abcdef/","title":"First"},
        {"id":"short","video_url":"https://rutube.ru/video/short/","title":"bad id"},
        {"id":"11111111111111111111111111111111","video_url":"file:///etc/passwd","title":"bad link"},
        {"id":"22222222222222222222222222222222","title":"no link"},
        42,
        {"id":"33333333333333333333333333333333","video_url":"http://rutube.ru/video/33333333333333333333333333333333/"}]})";
    const std::optional<RutubeListPage> page = parseRutubeListPage(json);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->resultCount, 6);
    ASSERT_EQ(page->videos.size(), 2);
    EXPECT_EQ(page->videos[0], (RutubeListVideo{u"0123456789abcdef0123456789abcdef"_s,
                                                u"https://rutube.ru/video/0123456789abcdef0123456789abcdef/"_s, u"First"_s}));
    EXPECT_EQ(page->videos[1].id, u"33333333333333333333333333333333"_s);
    EXPECT_TRUE(page->videos[1].title.isEmpty());
    EXPECT_TRUE(page->hasNext);
    EXPECT_EQ(page->next, u"https://rutube.ru/api/p?page=2"_s);
}

TEST(RutubeListPage, WhatIsNoPage)
{
    for (const QByteArray& json : {QByteArray(), QByteArray("<html>busy</html>"), QByteArray("[1,2]"),
                                   QByteArray(R"({"results":{"id":"x"}})"), QByteArray(R"({"has_next":false})"),
                                   QByteArray(R"({"results":[)")})
        EXPECT_FALSE(parseRutubeListPage(json).has_value()) << json.constData();
}

TEST(RutubeListPage, AnAnswerOverTheCapIsNotParsed)
{
    // 10 MB of valid JSON: refused for its size, not read through.
    QByteArray json = R"({"results":[],"padding":")";
    json += QByteArray(10 * 1024 * 1024, 'a');
    json += R"("})";
    EXPECT_FALSE(parseRutubeListPage(json).has_value());
    EXPECT_TRUE(rutubeListNameFromJson(json).isEmpty());
}

TEST(RutubeListVideoFileName, TitleMadeAFileNameElseTheId)
{
    EXPECT_EQ(rutubeListVideoFileName({videoId(1), {}, u"Cats: the/best?"_s}).endsWith(u".mp4"_s), true);
    EXPECT_FALSE(rutubeListVideoFileName({videoId(1), {}, u"Cats: the/best?"_s}).contains(u'/'));
    EXPECT_EQ(rutubeListVideoFileName({videoId(1), {}, u"Holiday"_s}), u"Holiday.mp4"_s);
    EXPECT_EQ(rutubeListVideoFileName({videoId(1), {}, u"  "_s}), videoId(1) + u".mp4"_s);
}

// The pages a fake service holds; a missing address fails as a broken connection.
struct FakePages {
    std::map<QString, PageResult> pages;
    QStringList asked;
    void put(const QString& url, const QByteArray& body) { pages[url] = PageResult{body, PageEnd::Complete, false}; }
    ListPageFetch fetch()
    {
        return [this](const QString& url) {
            asked << url;
            const auto it = pages.find(url);
            return it == pages.end() ? PageResult{} : it->second;
        };
    }
};

const RutubeListLink kPlaylist{RutubeListKind::Playlist, u"9"_s};
const QString kFirst = kApi + u"playlist/custom/9/videos?page=1&format=json"_s;
QString pageUrl(int n) { return kApi + u"playlist/custom/9/videos?page=%1&format=json"_s.arg(n); }

RutubeListRead readFrom(FakePages& service)
{
    return readRutubeList(kPlaylist, kApi, service.fetch(), [] { return false; });
}

QStringList idsOf(const QList<RutubeListVideo>& videos)
{
    QStringList ids;
    for (const RutubeListVideo& video : videos)
        ids << video.id;
    return ids;
}

QStringList idRange(int first, int last)
{
    QStringList ids;
    for (int n = first; n <= last; ++n)
        ids << videoId(n);
    return ids;
}

TEST(RutubeListReading, FollowsNextUntilTheLastPage)
{
    FakePages service;
    service.put(kFirst, pageOf(1, 2, pageUrl(2)));
    // Wherever the next address points, it is asked of the api prefix.
    service.put(pageUrl(2), pageOf(3, 4, u"http://127.0.0.1:1/elsewhere?page=3"_s));
    service.put(kApi + u"elsewhere?page=3"_s, pageOf(4, 5));
    const RutubeListRead read = readFrom(service);
    EXPECT_EQ(read.end, ListEnd::Complete);
    EXPECT_EQ(idsOf(read.videos), idRange(1, 5));  // video 4 on two pages: once
    EXPECT_EQ(service.asked.size(), 3);
    EXPECT_TRUE(read.failedPage.isEmpty());
}

// The service names its next pages absolutely on its own host; they are asked
// of the configured prefix, path below the API's root and query kept.
TEST(RutubeListReading, NextPagesAreAskedOfTheApiPrefix)
{
    const struct {
        const char* prefix;
        const char* next;
        const char* asked;  // empty: not followed
    } cases[] = {
        {"http://127.0.0.1:8/api/", "https://rutube.ru/api/metainfo/tv/8/video?page=2",
         "http://127.0.0.1:8/api/metainfo/tv/8/video?page=2"},
        {"http://127.0.0.1:8/guarded/api/", "https://rutube.ru/api/metainfo/tv/8/video?page=2&format=json",
         "http://127.0.0.1:8/guarded/api/metainfo/tv/8/video?page=2&format=json"},
        {"http://127.0.0.1:8/guarded/api/", "http://127.0.0.1:8/guarded/api/video/person/5/?page=3",
         "http://127.0.0.1:8/guarded/api/video/person/5/?page=3"},
        {"http://proxy.local/rt/", "https://rutube.ru/api/tags/video/1800/?page=2&x=%26",
         "http://proxy.local/rt/tags/video/1800/?page=2&x=%26"},
        {"https://rutube.ru/api/", "https://rutube.ru/somewhere/else?page=2", "https://rutube.ru/api/somewhere/else?page=2"},
        {"https://rutube.ru/api/", "/api/relative?page=2", ""},
        {"https://rutube.ru/api/", "file:///api/x?page=2", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rutubeListNextPageUrl(QString::fromUtf8(c.prefix), QString::fromUtf8(c.next)), QString::fromUtf8(c.asked))
            << c.next;

    // A list read through a prefix of its own stays on it, page after page.
    const QString local = u"http://127.0.0.1:8/api/"_s;
    FakePages service;
    service.put(local + u"playlist/custom/9/videos?page=1&format=json"_s,
                pageOf(1, 2, u"https://rutube.ru/api/playlist/custom/9/videos?page=2&format=json"_s));
    service.put(local + u"playlist/custom/9/videos?page=2&format=json"_s,
                pageOf(3, 4, u"https://rutube.ru/api/playlist/custom/9/videos?page=1&format=json"_s));
    const RutubeListRead read = readRutubeList(kPlaylist, local, service.fetch(), [] { return false; });
    EXPECT_EQ(read.end, ListEnd::Complete);  // back to the first page: the end
    EXPECT_EQ(idsOf(read.videos), idRange(1, 4));
    EXPECT_EQ(service.asked, (QStringList{local + u"playlist/custom/9/videos?page=1&format=json"_s,
                                          local + u"playlist/custom/9/videos?page=2&format=json"_s}));
}

struct EndCase {
    const char* what;
    QByteArray second;  // the second page's answer
    ListEnd end;
    int videos;
    int asked;
};

class RutubeListEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(RutubeListEndTest, EndsWithWhatWasFound)
{
    const EndCase& c = GetParam();
    FakePages service;
    service.put(kFirst, pageOf(1, 3, pageUrl(2)));
    service.put(pageUrl(2), c.second);
    service.put(pageUrl(3), pageOf(7, 8));
    const RutubeListRead read = readFrom(service);
    EXPECT_EQ(read.end, c.end) << c.what;
    EXPECT_EQ(read.videos.size(), c.videos) << c.what;
    EXPECT_EQ(service.asked.size(), c.asked) << c.what;
    EXPECT_EQ(read.failedPage.isEmpty(), c.end != ListEnd::PageFailed && c.end != ListEnd::Stalled) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RutubeListEndTest,
    ::testing::Values(
        EndCase{"has_next without next", R"({"results":[],"has_next":true})", ListEnd::Complete, 3, 2},
        EndCase{"has_next with an empty next", pageOf(4, 4).replace(R"("has_next":false)", R"("has_next":true,"next":"")"),
                ListEnd::Complete, 4, 2},
        EndCase{"next of another scheme", pageOf(4, 4, u"file:///etc/hosts"_s), ListEnd::Complete, 4, 2},
        EndCase{"next back to the first page", pageOf(4, 5, kFirst), ListEnd::Complete, 5, 2},
        EndCase{"next to itself", pageOf(4, 5, pageUrl(2)), ListEnd::Complete, 5, 2},
        EndCase{"a page without results and has_next", R"({"results":[],"has_next":true,"next":"https://rutube.ru/api/playlist/custom/9/videos?page=3&format=json"})",
                ListEnd::Complete, 3, 2},
        EndCase{"no JSON", "<html>502 Bad Gateway</html>", ListEnd::PageFailed, 3, 2},
        EndCase{"results not an array", R"({"results":"none","has_next":false})", ListEnd::PageFailed, 3, 2},
        EndCase{"followed to the third page", pageOf(4, 6, pageUrl(3)), ListEnd::Complete, 8, 3},
        // Pages that repeat what came under new addresses end the list at the first of them.
        EndCase{"nothing new, pointing further", pageOf(1, 3, pageUrl(3)), ListEnd::Stalled, 3, 2},
        EndCase{"nothing new, the last page", pageOf(2, 3), ListEnd::Complete, 3, 2}));

// Entries the service will not give are skipped, each once, with its reason,
// and counted; a page of nothing but those still counts as bringing something.
TEST(RutubeListReading, VideosTheServiceWillNotGiveAreSkippedAndCounted)
{
    QByteArray first = pageOf(1, 3, pageUrl(2));
    // The second entry is paid, the third a premiere years ahead.
    const QByteArray paidId = QByteArray(R"("id":")") + videoId(2).toUtf8();
    const QByteArray premiereId = QByteArray(R"("id":")") + videoId(3).toUtf8();
    const QByteArray paid = R"("is_paid":true,)" + paidId;
    const QByteArray premiere = R"("future_publication":"2099-01-01T00:00:00",)" + premiereId;
    first.replace(paidId, paid);
    first.replace(premiereId, premiere);
    QByteArray second = pageOf(2, 2);  // the paid one again
    second.replace(R"("id":")", R"("is_paid":true,"id":")");
    FakePages service;
    service.put(kFirst, first);
    service.put(pageUrl(2), second);
    const RutubeListRead read = readFrom(service);
    EXPECT_EQ(read.end, ListEnd::Complete);
    EXPECT_EQ(idsOf(read.videos), idRange(1, 1));
    ASSERT_EQ(idsOf(read.skipped), idRange(2, 3));
    EXPECT_EQ(read.skipped[0].refusal->kind, RefusalKind::Paid);
    EXPECT_EQ(read.skipped[1].refusal->kind, RefusalKind::NotPublishedYet);

    const QList<ListLogLine> lines = listEndLines(read, 5);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(listLineText(lines[0], false), u"[Warning] Skipped Video 2: The video is paid."_s);
    EXPECT_EQ(listLineText(lines[0], true), u"[Уведомление] Пропущено Video 2: Видео платное."_s);
    EXPECT_EQ(listLineText(lines[1], false),
              u"[Warning] Skipped Video 3: The video is not published yet; it comes out on 2099-01-01 00:00 UTC."_s);
    EXPECT_EQ(lines[2], (ListLogLine{Msg::ListSkipped, {u"2"_s}, {}}));
    EXPECT_EQ(lines[3], (ListLogLine{Msg::ListFound, {u"1"_s}, {}}));
    EXPECT_EQ(listLineText(lines[3], false), u"[*] Videos found in the list: 1"_s);

    // A title that holds a placeholder is shown as it stands.
    ListLogLine odd = lines[0];
    odd.arguments = QStringList{u"%2 50%1"_s};
    EXPECT_EQ(listLineText(odd, false), u"[Warning] Skipped %2 50%1: The video is paid."_s);
}

// Every page new, and a next one named without end: the list stops being followed.
TEST(RutubeListReading, EndsAfterTheMostPagesWithMoreToCome)
{
    FakePages service;
    for (int n = 1; n <= kMaxListPages + 5; ++n)
        service.put(n == 1 ? kFirst : pageUrl(n), pageOf(n, n, pageUrl(n + 1)));
    const RutubeListRead read = readFrom(service);
    EXPECT_EQ(read.end, ListEnd::TooManyPages);
    EXPECT_EQ(service.asked.size(), kMaxListPages);
    EXPECT_EQ(read.videos.size(), kMaxListPages);
    EXPECT_EQ(listEndLines(read, 5),
              (QList<ListLogLine>{{Msg::ListTooManyPages, {u"200"_s}}, {Msg::ListFound, {u"200"_s}}}));
}

TEST(RutubeListReading, APageThatDoesNotArriveEndsTheListWithWhatWasFound)
{
    FakePages service;
    service.put(kFirst, pageOf(1, 3, pageUrl(2)));
    service.pages[pageUrl(2)] = PageResult{QByteArray(), PageEnd::Failed, true};
    RutubeListRead read = readFrom(service);
    EXPECT_EQ(read.end, ListEnd::TimedOut);
    EXPECT_EQ(read.failedPage, pageUrl(2));
    EXPECT_EQ(read.videos.size(), 3);

    service.pages[pageUrl(2)] = PageResult{QByteArray(), PageEnd::TooLarge, false};
    read = readFrom(service);
    EXPECT_EQ(read.end, ListEnd::PageFailed);
    EXPECT_EQ(read.videos.size(), 3);
}

TEST(RutubeListReading, CutAtTheMostVideosWithMoreToCome)
{
    FakePages service;
    // 20 pages of 100 videos, each pointing further: the cut comes after the 20th.
    for (int n = 1; n <= 21; ++n)
        service.put(n == 1 ? kFirst : pageUrl(n), pageOf((n - 1) * 100 + 1, n * 100, pageUrl(n + 1)));
    RutubeListRead read = readFrom(service);
    EXPECT_EQ(read.end, ListEnd::Cut);
    EXPECT_EQ(read.videos.size(), kMaxListVideos);
    EXPECT_EQ(read.videos.last().id, videoId(2000));
    EXPECT_EQ(service.asked.size(), 20);

    // A page that holds more than fit is cut inside.
    service.pages.clear();
    service.asked.clear();
    service.put(kFirst, pageOf(1, 2100));
    read = readFrom(service);
    EXPECT_EQ(read.end, ListEnd::Cut);
    EXPECT_EQ(read.videos.size(), kMaxListVideos);

    // Exactly as many, and the last page: complete.
    service.pages.clear();
    service.put(kFirst, pageOf(1, 2000));
    read = readFrom(service);
    EXPECT_EQ(read.end, ListEnd::Complete);
    EXPECT_EQ(read.videos.size(), kMaxListVideos);
}

TEST(RutubeListReading, CancelledBetweenPages)
{
    FakePages service;
    service.put(kFirst, pageOf(1, 2, pageUrl(2)));
    service.put(pageUrl(2), pageOf(3, 4));
    bool cancel = false;
    const ListPageFetch fetch = [&](const QString& url) {
        cancel = true;  // Stop pressed while the first page arrived
        return service.fetch()(url);
    };
    const RutubeListRead read = readRutubeList(kPlaylist, kApi, fetch, [&] { return cancel; });
    EXPECT_EQ(read.end, ListEnd::Cancelled);
    EXPECT_EQ(service.asked.size(), 1);
}

TEST(RutubeListReading, ASeriesIsNamedBeforeItsPages)
{
    FakePages service;
    const RutubeListLink series{RutubeListKind::TvSeries, u"42"_s};
    service.put(kApi + u"metainfo/tv/42/?format=json"_s, R"({"name":"Series"})");
    service.put(kApi + u"metainfo/tv/42/video?page=1&format=json"_s, pageOf(1, 1));
    QStringList heard;
    const RutubeListRead read = readRutubeList(series, kApi, service.fetch(), [] { return false; },
                                               [&](const QString& name) { heard << name << QString::number(service.asked.size()); });
    EXPECT_EQ(read.name, u"Series"_s);
    EXPECT_EQ(heard, (QStringList{u"Series"_s, u"1"_s}));
    EXPECT_EQ(read.videos.size(), 1);
}

TEST(RutubeListLog, SaysWhyTheListEndedThenWhatItGave)
{
    const QList<RutubeListVideo> two{{videoId(1), u"https://rutube.ru/video/a/"_s, {}},
                                     {videoId(2), u"https://rutube.ru/video/b/"_s, {}}};
    const QString page = pageUrl(2);
    struct Case {
        RutubeListRead read;
        QList<ListLogLine> lines;
    };
    const Case cases[] = {
        {{ListEnd::Complete, two, {}, {}}, {{Msg::ListFound, {u"2"_s}}}},
        {{ListEnd::Complete, {}, {}, {}}, {{Msg::FileNotFound, {}}}},
        {{ListEnd::Cut, two, {}, {}}, {{Msg::ListCut, {u"2000"_s}}, {Msg::ListFound, {u"2"_s}}}},
        {{ListEnd::PageFailed, two, {}, page}, {{Msg::ListPageFailed, {page}}, {Msg::ListFound, {u"2"_s}}}},
        {{ListEnd::TimedOut, {}, {}, kFirst},
         {{Msg::ServiceNoAnswer, {u"4"_s}}, {Msg::ListPageFailed, {kFirst}}, {Msg::FileNotFound, {}}}},
        {{ListEnd::Stalled, two, {}, page}, {{Msg::ListStalled, {page}}, {Msg::ListFound, {u"2"_s}}}},
        {{ListEnd::Cancelled, two, {}, {}}, {{Msg::OperationCanceled, {}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listEndLines(c.read, 4), c.lines) << int(c.read.end);
}

}  // namespace
