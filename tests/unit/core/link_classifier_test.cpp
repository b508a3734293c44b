/*
 * Checks how pasted or typed text is sorted into link kinds by a table of named regular
 * expressions. Parameterised rows run each sample through classifyTypedLink on the built-in table
 * and compare the kind returned, where an empty kind means no entry matched. Small tables built
 * from "name expression" strings show that table order decides for typed text and that an empty
 * expression throws AppError once it is reached. They also show that clipboard text is tried only
 * against the enabled kinds, in their sorted order. The last tests cover the debug text of a
 * match, the capture groups of the stream-server expression and taking the track id out of a link.
 */
#include "core/app_error.h"
#include "core/link_classifier.h"
#include "core/regex_matcher.h"

#include "qstring_printing.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Put in place of every "<id>" by q(), so all samples carry one id and the track-id test can
// compare against it directly.
const QString kId = QStringLiteral("0fb4a7c5b4a1e1b7a4c5d9e3f2a1b0c9");  // 32 characters

// Decodes a UTF-8 literal and swaps each "<id>" for kId; replace works on the temporary and
// returns it, so text without the placeholder comes back unchanged.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8).replace(QStringLiteral("<id>"), kId);
}

// One row of the parameterised suites: the text as pasted and the kind name expected for it.
struct LinkCase {
    const char* link;
    const char* kind;  // "" when no built-in kind recognises it
};

// gtest finds this overload by argument-dependent lookup, so failure messages name the link text
// of the failing row.
void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.link;
}

class BuiltInTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(BuiltInTable, RecognisesTheServicesLinks)
{
    // Every sample goes through the full built-in table, so a row also proves that no earlier
    // entry claims the text first.
    const LinkMatch m = classifyTypedLink(LinkPatternTable::builtIn(), q(GetParam().link));
    EXPECT_EQ(m.kind, QString::fromUtf8(GetParam().kind)) << "index " << m.index;
    // Checked apart from the kind so that a row expecting nothing cannot pass just because the
    // matching entry happens to have an empty name.
    EXPECT_EQ(m.found(), *GetParam().kind != '\0');
}

// Leading whitespace and one trailing line break are accepted. Text on a second line, capitals in
// the scheme, a one-digit track number, a non-dot host separator or https all fail.
INSTANTIATE_TEST_SUITE_P(
    TrackPage, BuiltInTable,
    ::testing::Values(LinkCase{"http://rutube.ru/tracks/3379046.html?v=<id>", "exp_rutube_link_v"},
                      LinkCase{"rutube.ru/tracks/3379046.html?v=<id>", "exp_rutube_link_v"},
                      LinkCase{"http://rutube.ru/tracks/3379046.html?v=<id>&autoStart=true", "exp_rutube_link_v"},
                      LinkCase{"  \t\r\n http://rutube.ru/tracks/3379046.html?v=<id>", "exp_rutube_link_v"},
                      LinkCase{"http://rutube.ru/tracks/3379046.html?v=<id>\n", "exp_rutube_link_v"},
                      LinkCase{"http://rutube.ru/tracks/3379046.html?v=<id>\r\n", "exp_rutube_link_v"},
                      LinkCase{"http://rutube.ru/tracks/3379046.html?v=<id>\nsee this", ""},
                      LinkCase{"HTTP://rutube.ru/tracks/3379046.html?v=<id>", ""},
                      LinkCase{"Http://rutube.ru/tracks/3379046.html?v=<id>", ""},
                      LinkCase{"http://rutube.ru/tracks/7.html?v=<id>", ""},
                      LinkCase{"http://rutubeXru/tracks/3379046.html?v=<id>", ""},
                      LinkCase{"https://rutube.ru/tracks/3379046.html?v=<id>", ""}));

// The scheme may be left out. The host numbers take at most two digits, so "video-100-1" fails,
// and a file name with no query after it is rejected.
INSTANTIATE_TEST_SUITE_P(
    MediaHttp, BuiltInTable,
    ::testing::Values(
        LinkCase{"http://video-1-12.rutube.ru/vol11/movies/0f/b4/<id>-1.flv?e=1290000000&s=9f1c", "exp_http_link"},
        LinkCase{"video-1-12.rutube.ru/vol11/movies/0f/b4/<id>-1.flv?e=1290000000&s=9f1c", "exp_http_link"},
        LinkCase{"http://video-22-3.rutube.ru/vol2/movies/0f/b4/<id>-12.mp4?s=1", "exp_http_link"},
        LinkCase{"\r\nhttp://video-9-9.rutube.ru/vol2/movies/0f/b4/<id>-3.iflv?s=1\r\n", "exp_http_link"},
        LinkCase{"HTTP://video-1-12.rutube.ru/vol11/movies/0f/b4/<id>-1.flv?s=1", ""},
        LinkCase{"http://video-100-1.rutube.ru/vol11/movies/0f/b4/<id>-1.flv?s=1", ""},
        LinkCase{"http://video-1-12.rutube.ru/vol11/movies/0f/b4/<id>-1.flv", ""}));

// The rtmp scheme is required here, unlike for the media links. A port after the host is allowed,
// while an application path of "live" is not.
INSTANTIATE_TEST_SUITE_P(
    Rtmp, BuiltInTable,
    ::testing::Values(
        LinkCase{"rtmp://video-2-14.rutube.ru/rutube_vod_2/_definst_/mp4:vol31/movies/0f/b4/<id>.mp4?e=1&s=2",
                 "exp_rtmp_link"},
        LinkCase{"rtmp://video-101-3.rutube.ru:1935/vod/mp4:vol31/movies/0f/b4/<id>.mp4?e=1", "exp_rtmp_link"},
        LinkCase{" \n rtmp://video-1-1.rutube.ru/rutube/mp4:vol1/movies/<id>.mp4?e=1\n", "exp_rtmp_link"},
        LinkCase{"RTMP://video-2-14.rutube.ru/rutube_vod_2/mp4:vol31/movies/0f/b4/<id>.mp4?e=1", ""},
        LinkCase{"video-2-14.rutube.ru/rutube_vod_2/mp4:vol31/movies/0f/b4/<id>.mp4?e=1", ""},
        LinkCase{"rtmp://video-2-14.rutube.ru/live/mp4:vol31/movies/0f/b4/<id>.mp4?e=1", ""}));

// The extension may be xml, flv or mp4, and at most one digit may follow "bl", so "bl12" fails.
INSTANTIATE_TEST_SUITE_P(
    Descriptor, BuiltInTable,
    ::testing::Values(LinkCase{"http://bl.rutube.ru/<id>.xml", "exp_xml_link"},
                      LinkCase{"bl2.rutube.ru/<id>.xml  \r\n", "exp_xml_link"},
                      LinkCase{"\nhttp://bl.rutube.ru/<id>.flv", "exp_xml_link"},
                      LinkCase{"http://bl.rutube.ru/<id>.mp4", "exp_xml_link"},
                      // The descriptor host's dots are bare and match any character.
                      LinkCase{"http://bl3-rutube-ru/<id>.xml", "exp_xml_link"},
                      LinkCase{"HTTP://bl.rutube.ru/<id>.xml", ""},
                      LinkCase{"http://bl.rutube.ru/<id>.xml\nmore", ""},
                      LinkCase{"http://bl12.rutube.ru/<id>.xml", ""}));

// Today's video pages: the id is 32 characters of [0-9a-z].
INSTANTIATE_TEST_SUITE_P(
    RutubeVideo, BuiltInTable,
    ::testing::Values(LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcdef/", "exp_rutube_video"},
                      LinkCase{"http://rutube.ru/video/0123456789abcdef0123456789abcdef/?t=10", "exp_rutube_video"},
                      LinkCase{"https://rutube.ru/video/private/0123456789abcdef0123456789abcdef/?p=x-Y_z",
                               "exp_rutube_video"},
                      LinkCase{"https://rutube.ru/live/video/0123456789abcdef0123456789abcdef/", "exp_rutube_video"},
                      LinkCase{"https://rutube.ru/play/embed/0123456789abcdef0123456789abcdef", "exp_rutube_video"},
                      LinkCase{" https://rutube.ru/embed/0123456789abcdef0123456789abcdef\r\n", "exp_rutube_video"},
                      LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcde/", ""},
                      LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcdef0/", ""},
                      LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcdef/\nmore", ""},
                      LinkCase{"https://rutube.ru/channel/0123456789abcdef0123456789abcdef/", ""},
                      LinkCase{"rutube.ru/video/0123456789abcdef0123456789abcdef/", ""}));

// Lists of videos; a video of a person or a channel of another tab is no list.
INSTANTIATE_TEST_SUITE_P(
    RutubeList, BuiltInTable,
    ::testing::Values(LinkCase{"https://rutube.ru/plst/308547/", "exp_rutube_list"},
                      LinkCase{"https://rutube.ru/channel/639184/", "exp_rutube_list"},
                      LinkCase{"https://rutube.ru/channel/639184/videos/", "exp_rutube_list"},
                      LinkCase{"http://rutube.ru/video/person/313878/?page=2", "exp_rutube_list"},
                      LinkCase{" https://rutube.ru/tags/video/1800\r\n", "exp_rutube_list"},
                      LinkCase{"https://rutube.ru/metainfo/tv/42/", "exp_rutube_list"},
                      LinkCase{"https://rutube.ru/channel/639184/playlists/", ""},
                      LinkCase{"https://rutube.ru/plst/308547/\nmore", ""},
                      LinkCase{"rutube.ru/plst/308547/", ""}));

// Empty text, a link to another site and plain prose all leave the kind empty.
INSTANTIATE_TEST_SUITE_P(Other, BuiltInTable,
                         ::testing::Values(LinkCase{"", ""}, LinkCase{"http://example.com/movie.flv", ""},
                                           LinkCase{"just some copied text", ""}));

// Groups 1 to 3 of the stream expression split the link into the server with its slash, the
// application path and the play path with its query, and group 4 is the 32-character id. In the
// second case the leading blanks fall outside group 1 and the port stays inside it.
TEST(BuiltInRtmpGroups, SplitServerApplicationAndPlayPath)
{
    struct Case {
        const char* link;
        const char* server;
        const char* application;
        const char* playPath;
    };
    const Case cases[] = {
        {"rtmp://video-2-14.rutube.ru/rutube_vod_2/_definst_/mp4:vol31/movies/0f/b4/<id>.mp4?e=1&s=2",
         "rtmp://video-2-14.rutube.ru/", "rutube_vod_2/_definst_/", "mp4:vol31/movies/0f/b4/<id>.mp4?e=1&s=2"},
        {"  rtmp://video-101-3.rutube.ru:1935/vod/mp4:vol7/movies/<id>.mp4?e=1", "rtmp://video-101-3.rutube.ru:1935/",
         "vod/", "mp4:vol7/movies/<id>.mp4?e=1"},
    };
    for (const Case& c : cases) {
        // Built from the expression looked up by name, so these groups come from the same pattern
        // the classifier tries.
        RegexMatcher m(LinkPatternTable::builtIn().expressionOf(kKindRtmpLink));
        m.setSubject(q(c.link));
        // Stops this case before any group is read from a failed match.
        ASSERT_TRUE(m.match()) << c.link;
        EXPECT_EQ(m.group(1), q(c.server));
        EXPECT_EQ(m.group(2), q(c.application));
        EXPECT_EQ(m.group(3), q(c.playPath));
        EXPECT_EQ(m.group(4), kId);
    }
}

// Appends each string as one entry, as a pattern-file line would be, so tests choose names and
// order freely.
LinkPatternTable tableOf(std::initializer_list<const char*> entries)
{
    LinkPatternTable table;
    for (const char* e : entries)
        table.append(QString::fromUtf8(e));
    return table;
}

TEST(TypedLink, FirstMatchingEntryInTableOrderWins)
{
    const LinkPatternTable table = tableOf({"exp_rutube_link_v ^page$", "exp_http_link ^media", "exp_rtmp_link ^rtmp$",
                                            "exp_xml_link media"});
    const LinkMatch m = classifyTypedLink(table, QStringLiteral("media.xml"));  // entries 2 and 4 match
    // The index is zero-based. The second entry's anchored "^media" is reached before the fourth
    // entry's "media", so its index 1, kind and expression are returned.
    EXPECT_EQ(m.index, 1);
    EXPECT_EQ(m.kind, QString(kKindHttpLink));
    EXPECT_EQ(m.expression, QStringLiteral("^media"));
    // "x-media" fails "^media" but contains "media", so the fourth entry (index 3) answers.
    EXPECT_EQ(classifyTypedLink(table, QStringLiteral("x-media")).index, 3);
    EXPECT_FALSE(classifyTypedLink(table, QStringLiteral("nothing")).found());
    // An empty table yields no match, not an error.
    EXPECT_FALSE(classifyTypedLink(LinkPatternTable(), QStringLiteral("media")).found());
}

TEST(TypedLink, EmptyExpressionEndsTheClassificationWithAnError)
{
    // The middle entry is a name and a blank only, so its expression is empty.
    const LinkPatternTable table = tableOf({"exp_rutube_link_v ^page$", "exp_http_link ", "exp_xml_link ^x$"});
    // "page" is matched by the first entry, so the empty expression is never reached.
    EXPECT_EQ(classifyTypedLink(table, QStringLiteral("page")).index, 0);
    // "x" passes the first entry and reaches the empty one, which throws before "^x$" is tried.
    EXPECT_THROW(classifyTypedLink(table, QStringLiteral("x")), AppError);
    EXPECT_FALSE(classifyTypedLink(table, QString()).found());  // empty text: nothing is tried
}

TEST(ClipboardText, TriesSniffedKindsInSortedOrder)
{
    // Every entry matches "link": the position in SniffedKinds decides.
    const LinkPatternTable table = tableOf({"exp_rutube_link_v link", "exp_http_link link", "exp_rtmp_link link",
                                            "exp_xml_link link", "exp_other link"});
    // All four switches on: the kinds are tried in case-insensitive name order, and "exp_other" is
    // never tried because it is not enabled.
    SniffedKinds all;
    fillSniffedKinds(all, {true, true, true, true});
    RegexMatcher matcher;
    LinkMatch m = classifyClipboardText(matcher, table, all, QStringLiteral("link"));
    // The index is 0 although the answering entry is the table's second row, so for clipboard text
    // it does not give the table row.
    EXPECT_EQ(m.index, 0);
    EXPECT_EQ(m.kind, QString(kKindHttpLink));

    SniffedKinds some;
    // The first and fourth switches enable the page and descriptor kinds. "exp_rutube_link_v"
    // sorts before "exp_xml_link", so the page kind answers.
    fillSniffedKinds(some, {true, false, false, true});
    m = classifyClipboardText(matcher, table, some, QStringLiteral("link"));
    EXPECT_EQ(m.index, 0);
    EXPECT_EQ(m.kind, QString(kKindRutubeLink));
}

TEST(ClipboardText, OnlySniffedKindsAreTried)
{
    const LinkPatternTable table = LinkPatternTable::builtIn();
    const QString page = q("http://rutube.ru/tracks/3379046.html?v=<id>");
    const QString descriptor = q("http://bl.rutube.ru/<id>.xml");
    RegexMatcher matcher;

    // With no kind enabled nothing is tried, even though the page link matches the built-in table.
    EXPECT_FALSE(classifyClipboardText(matcher, table, SniffedKinds(), page).found());

    SniffedKinds xmlOnly;
    xmlOnly.add(kKindXmlLink);
    // The page link is never tried against the page expression, because only the descriptor kind
    // is enabled.
    EXPECT_FALSE(classifyClipboardText(matcher, table, xmlOnly, page).found());
    const LinkMatch m = classifyClipboardText(matcher, table, xmlOnly, descriptor);
    EXPECT_EQ(m.index, 0);
    EXPECT_EQ(m.expression, table.expressionOf(kKindXmlLink));

    // The matcher keeps the caller's options (none): capitals in the scheme are not a link.
    EXPECT_FALSE(classifyClipboardText(matcher, table, xmlOnly, q("HTTP://bl.rutube.ru/<id>.xml")).found());
}

TEST(ClipboardText, SniffedKindWithoutEntryIsAnErrorUnlessAnEarlierOneMatched)
{
    // No exp_rtmp_link entry; it sorts after exp_http_link.
    const LinkPatternTable table = tableOf({"exp_http_link ^http-link$", "exp_rutube_link_v ^page$"});
    SniffedKinds kinds;
    // This enables the page, HTTP and stream kinds, which sort as exp_http_link, exp_rtmp_link,
    // exp_rutube_link_v.
    fillSniffedKinds(kinds, {true, true, true, false});
    RegexMatcher matcher;
    // Matched by the first kind tried, so the missing exp_rtmp_link entry is never looked up.
    EXPECT_EQ(classifyClipboardText(matcher, table, kinds, QStringLiteral("http-link")).index, 0);
    // "page" fails exp_http_link and then reaches exp_rtmp_link, which has no entry. That throws
    // before exp_rutube_link_v, whose expression would match.
    EXPECT_THROW(classifyClipboardText(matcher, table, kinds, QStringLiteral("page")), AppError);
}

TEST(DebugText, ThreeLinesWithSubjectAndExpressionAsTheyAre)
{
    // The fields are index, kind and expression, in that order.
    const LinkMatch m{1, QStringLiteral("exp_http_link"), QStringLiteral("^a%1b%2$")};
    // The "%1", "%2" and "%3" in the subject and expression must come out unchanged. The three
    // lines are joined with CR LF.
    EXPECT_EQ(typedLinkDebugText(m, QStringLiteral(" x%3 ")),
              QStringLiteral("DEBUG: Check_link() regexp result: <1>\r\nSubject: < x%3 >\r\nRegEx: <^a%1b%2$>"));
    // The clipboard text differs: its third line is the bare expression with no "RegEx:" label or
    // brackets, and a trailing "%" in the subject survives.
    EXPECT_EQ(clipboardLinkDebugText(m, QStringLiteral("100%")),
              QStringLiteral("DEBUG: Check_is_clipboard_link() regexp result: <1>\r\nSubject: <100%>\r\n^a%1b%2$"));
}

TEST(TrackId, TakenFromTheLink)
{
    struct Case {
        QString text;
        QString id;
    };
    // A run of 24 is too short to count as an id, while a 40-character run is cut to its first 35
    // characters.
    const QString run24(24, QLatin1Char('a'));
    const QString run40 = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz0123");
    const Case cases[] = {
        {q("http://bl.rutube.ru/<id>.xml"), kId},
        {q("http://rutube.ru/tracks/3379046.html?v=<id>"), kId},
        {q("http://rutube.ru/tracks/3379046.html?v=<id>&autoStart=true"), kId},
        {q("rtmp://video-2-14.rutube.ru/rutube_vod_2/_definst_/mp4:vol31/movies/0f/b4/<id>.mp4?e=1"), kId},
        {QStringLiteral("http://bl.rutube.ru/") + run24 + QStringLiteral(".xml"), QString()},
        {QStringLiteral("http://bl.rutube.ru/") + run40 + QStringLiteral(".xml"), run40.left(35)},
        {q("http://bl.rutube.ru/<id>.xml").toUpper(), QString()},
        // The first '=' or '/' followed by a long enough run wins.
        {QStringLiteral("x=") + run24 + QStringLiteral("/") + kId + QStringLiteral("/") + run40, kId},
        {QString(), QString()},
    };
    // Upper-casing the whole link turns the id into capitals, and then no id is found.
    for (const Case& c : cases)
        EXPECT_EQ(Extract_track_id(c.text), c.id) << c.text.toStdString();
}

}  // namespace
