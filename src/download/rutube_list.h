#pragma once

#include "core/messages.h"
#include "core/read_limits.h"
#include "download/rutube_refusal.h"
#include "naming/web_page.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The service's lists of videos: playlists, channels (and a person's videos),
// tags and TV series. Their API answers in pages: a JSON object with
// "results" (each video's "id", "video_url" and "title"), "has_next" and
// "next", the address of the following page.

enum class RutubeListKind { Playlist, Person, Tag, TvSeries };

struct RutubeListLink {
    RutubeListKind kind = RutubeListKind::Playlist;
    QString number;  // decimal digits

    bool operator==(const RutubeListLink&) const = default;
};

// The kind and number a list link names, read from its path after the host
// (any host: a pattern file may name another one): plst/N, channel/N,
// channel/N/videos, video/person/N, tags/video/N, metainfo/tv/N, each with or
// without the closing '/' and with any query. Nothing for anything else.
std::optional<RutubeListLink> parseRutubeListLink(const QString& link);

// API + the first page of the list's videos.
QString rutubeListFirstPageUrl(const QString& apiPrefix, const RutubeListLink& link);
// API + the series' information, whose "name" names the list in the log;
// empty for the other kinds, which have none worth a request.
QString rutubeListInfoUrl(const QString& apiPrefix, const RutubeListLink& link);
// The "name" of that information; empty when there is none.
QString rutubeListNameFromJson(const QByteArray& json);
// The page a list page's "next" names, asked of `apiPrefix`: the service names
// it absolutely on its own host ("https://rutube.ru/api/metainfo/tv/8/video?page=2"),
// and the configured prefix (another host, a proxy, a test's server) must not be
// gone around. Its path below the API's root ("/api/", or the prefix's own path)
// and its query are kept. Empty when `next` is no http(s) address.
QString rutubeListNextPageUrl(const QString& apiPrefix, const QString& next);

struct RutubeListVideo {
    QString id;     // 32 characters [0-9a-z]
    QString link;   // the video page, http(s)
    QString title;  // may be empty
    // Why the service will not give it, as its entry says (paid, for
    // subscribers, protected, still to come): the list skips it.
    std::optional<VideoRefusal> refusal = std::nullopt;

    bool operator==(const RutubeListVideo&) const = default;
};


struct RutubeListPage {
    QList<RutubeListVideo> videos;  // those with a valid id and link, in order
    qsizetype resultCount = 0;      // entries of "results", the skipped ones too
    bool hasNext = false;
    QString next;                   // as given; may be empty
};

// One page; nothing when it is not a JSON object with a "results" array, or is
// longer than kListPageCapBytes (it is then not parsed at all). `now` decides
// whether an entry's publication is still ahead.
std::optional<RutubeListPage> parseRutubeListPage(const QByteArray& json,
                                                  const QDateTime& now = QDateTime::currentDateTimeUtc());

// The file name a list's video is saved under: its title made a file name (as
// a title lookup makes one), else its id, with ".mp4".
QString rutubeListVideoFileName(const RutubeListVideo& video);

enum class ListEnd {
    Reading,    // a page is due
    Complete,   // the last page was read (or the service pointed nowhere usable, or back)
    Cut,        // kMaxListVideos reached with more to come
    Stalled,    // a page that points further gave no new video
    TooManyPages,  // kMaxListPages read with more to come
    PageFailed, // a page was not what a page is, or did not arrive
    TimedOut,   // the service did not answer a page in time
    Cancelled,
};

// Follows a list page after page: every video once, in the service's order.
// The list ends when has_next is false, when has_next is true but "next" is
// missing, empty or not an http(s) address, when "next" names a page read
// before, when a page has no results, at kMaxListVideos videos, and at a page
// that is not one (ending the list with what was found before it). A page that
// points further but brings no new video ends it too, and so does the
// kMaxListPages-th page: only videos count toward kMaxListVideos, so a list of
// pages that repeat themselves under new addresses would otherwise never end.
class RutubeListPaging final {
public:
    // Every "next" is asked of `apiPrefix` (rutubeListNextPageUrl).
    RutubeListPaging(const QString& firstPage, const QString& apiPrefix);

    // The page to fetch; empty once the list has ended.
    const QString& pending() const { return m_pending; }
    ListEnd end() const { return m_end; }
    // The address of the page that ended the list as PageFailed, TimedOut or Stalled.
    const QString& failedPage() const { return m_failedPage; }
    const QList<RutubeListVideo>& videos() const { return m_videos; }
    // Those the service will not give, each once, in order.
    const QList<RutubeListVideo>& skipped() const { return m_skipped; }

    // The answer to pending().
    void takePage(const QByteArray& body);
    // pending() could not be read; `end` is PageFailed, TimedOut or Cancelled.
    void stop(ListEnd end);

private:
    QString m_apiPrefix;
    QString m_pending;
    ListEnd m_end = ListEnd::Reading;
    QString m_failedPage;
    QList<RutubeListVideo> m_videos;
    QList<RutubeListVideo> m_skipped;
    QSet<QString> m_ids;
    QSet<QString> m_pages;
};

struct RutubeListRead {
    ListEnd end = ListEnd::Complete;
    QList<RutubeListVideo> videos;
    QString name;        // the series' name; empty when unknown
    QString failedPage;  // as RutubeListPaging::failedPage()
    QList<RutubeListVideo> skipped = {};  // as RutubeListPaging::skipped()
};

// The list ended before its last page for want of an answer: what was found is
// kept, and the reading counts as failed.
bool listBrokeOff(ListEnd end);

// Fetches one address (kListPageCapBytes at most).
using ListPageFetch = std::function<PageResult(const QString& url)>;

// Reads a whole list, blocking: the series' name first, then page after page.
// `cancelled` is asked before every fetch (the fetch itself polls its own);
// `reading`, if set, hears the name (empty when unknown) before the first page.
RutubeListRead readRutubeList(const RutubeListLink& link, const QString& apiPrefix, const ListPageFetch& fetch,
                              const std::function<bool()>& cancelled,
                              const std::function<void(const QString& name)>& reading = {});

struct ListLogLine {
    Msg id;
    QStringList arguments;
    // A skipped video's reason: its text, without its tag, is the last argument.
    std::optional<VideoRefusal> refusal = std::nullopt;

    bool operator==(const ListLogLine&) const = default;
};

// The log lines that tell how reading a list ended: why it ended early, if it
// did, each video skipped with its reason and how many, then how many videos it
// gave, or the not-found line when none (nothing more after a cancel).
// `timeoutSeconds` names the wait in the no-answer line.
QList<ListLogLine> listEndLines(const RutubeListRead& read, int timeoutSeconds);
// Such a line's text in the language asked for.
QString listLineText(const ListLogLine& line, bool russian);
