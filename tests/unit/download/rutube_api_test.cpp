#include "download/rutube_api.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "core/regex_matcher.h"

#include "qstring_printing.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kId = u"0123456789abcdef0123456789abcdef"_s;

struct LinkCase {
    const char* link;
    const char* id;     // empty: not a video link
    const char* query;
};

class RutubeVideoLinkTest : public ::testing::TestWithParam<LinkCase> {};

// The link as the download reads it, and as the built-in pattern table sees
// it: its kind, and the id in the kind's first group.
TEST_P(RutubeVideoLinkTest, IdQueryKindAndGroup)
{
    const LinkCase& c = GetParam();
    const QString text = QString::fromUtf8(c.link);
    const std::optional<RutubeVideoLink> link = parseRutubeVideoLink(text);
    const LinkPatternTable table = LinkPatternTable::builtIn();
    const LinkMatch match = classifyTypedLink(table, text);
    RegexMatcher matcher(table.expressionOf(kKindRutubeVideo));
    matcher.setSubject(text);
    if (*c.id == '\0') {
        EXPECT_FALSE(link.has_value()) << c.link;
        EXPECT_NE(match.kind, QString(kKindRutubeVideo)) << c.link;
        return;
    }
    ASSERT_TRUE(link.has_value()) << c.link;
    EXPECT_EQ(link->id, QString::fromUtf8(c.id));
    EXPECT_EQ(link->query, QString::fromUtf8(c.query));
    EXPECT_EQ(link->numeric(), !isRutubeVideoId(link->id)) << c.link;
    EXPECT_EQ(match.kind, QString(kKindRutubeVideo)) << c.link;
    ASSERT_TRUE(matcher.match()) << c.link;
    EXPECT_EQ(matcher.group(1), link->id) << c.link;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RutubeVideoLinkTest,
    ::testing::Values(LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcdef/",
                               "0123456789abcdef0123456789abcdef", ""},
                      LinkCase{"https://rutube.ru/video/private/0123456789abcdef0123456789abcdef/?p=Tok-en_1",
                               "0123456789abcdef0123456789abcdef", "p=Tok-en_1"},
                      LinkCase{"http://rutube.ru/live/video/0123456789abcdef0123456789abcdef/?t=5&r=a",
                               "0123456789abcdef0123456789abcdef", "t=5&r=a"},
                      LinkCase{"https://rutube.ru/play/embed/0123456789abcdef0123456789abcdef",
                               "0123456789abcdef0123456789abcdef", ""},
                      LinkCase{"  https://rutube.ru/embed/0123456789abcdef0123456789abcdef\n",
                               "0123456789abcdef0123456789abcdef", ""},
                      LinkCase{"https://rutube.ru/shorts/0123456789abcdef0123456789abcdef/",
                               "0123456789abcdef0123456789abcdef", ""},
                      LinkCase{"https://rutube.ru/video/embed/0123456789abcdef0123456789abcdef",
                               "0123456789abcdef0123456789abcdef", ""},
                      // The embed forms with the service's numeric id.
                      LinkCase{"https://rutube.ru/play/embed/6722881", "6722881", ""},
                      LinkCase{"https://rutube.ru/play/embed/6722881/?p=Tok&t=12", "6722881", "p=Tok&t=12"},
                      LinkCase{"https://rutube.ru/video/embed/6722881?autoplay=1", "6722881", "autoplay=1"},
                      LinkCase{"http://rutube.ru/embed/42#t=5", "42", ""},
                      // A numeric id is an embed link's only: no page, short or
                      // private video has one; digits run into letters are no id.
                      LinkCase{"https://rutube.ru/video/6722881/", "", ""},
                      LinkCase{"https://rutube.ru/shorts/6722881/", "", ""},
                      LinkCase{"https://rutube.ru/video/private/6722881/?p=x", "", ""},
                      LinkCase{"https://rutube.ru/play/embed/6722881abc", "", ""},
                      LinkCase{"https://rutube.ru/play/embed/", "", ""},
                      LinkCase{"https://rutube.ru/shorts/0123456789abcdef0123456789abcde/", "", ""},
                      // 31 and 33 characters are no id.
                      LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcde/", "", ""},
                      LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcdef0/", "", ""},
                      LinkCase{"https://rutube.ru/tracks/1234567.html?v=0123456789abcdef0123456789abcdef", "",
                               ""}));

// A private video's key opens the stream options and the video information alike.
TEST(RutubeApiUrls, OptionsAndInfoCarryEveryQueryParameterOfTheLink)
{
    const RutubeVideoLink link{kId, u"p=abc%26d&t=1"_s};
    EXPECT_EQ(rutubeOptionsUrl(u"https://rutube.ru/api/"_s, link),
              u"https://rutube.ru/api/play/options/0123456789abcdef0123456789abcdef/?format=json&no_404=true&p=abc%26d&t=1"_s);
    EXPECT_EQ(rutubeOptionsUrl(u"http://127.0.0.1:8/api/"_s, {kId, {}}),
              u"http://127.0.0.1:8/api/play/options/0123456789abcdef0123456789abcdef/?format=json&no_404=true"_s);
    EXPECT_EQ(rutubeVideoInfoUrl(u"https://rutube.ru/api/"_s, link),
              u"https://rutube.ru/api/video/0123456789abcdef0123456789abcdef/?format=json&p=abc%26d&t=1"_s);
    EXPECT_EQ(rutubeVideoInfoUrl(u"http://127.0.0.1:8/api/"_s, {kId, {}}),
              u"http://127.0.0.1:8/api/video/0123456789abcdef0123456789abcdef/?format=json"_s);
    // The video the service names in place of a numeric embed keeps the key.
    EXPECT_EQ(rutubeVideoInfoUrl(u"https://rutube.ru/api/"_s, effectiveVideoLink({u"6722881"_s, u"p=k"_s}, kId)),
              u"https://rutube.ru/api/video/0123456789abcdef0123456789abcdef/?format=json&p=k"_s);
}

struct OptionsCase {
    const char* name;
    const char* json;
    const char* playlist;  // empty: unusable
};

class HlsPlaylistTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(HlsPlaylistTest, TakesTheHttpPlaylistOrNothing)
{
    EXPECT_EQ(hlsPlaylistFromOptions(QByteArray(GetParam().json)), QString::fromUtf8(GetParam().playlist))
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HlsPlaylistTest,
    ::testing::Values(
        OptionsCase{"balancer", R"({"video_balancer":{"default":"https://b.example/v.mp4","m3u8":"https://b.example/m/master.m3u8?s=1"}})",
                    "https://b.example/m/master.m3u8?s=1"},
        OptionsCase{"live", R"({"video_balancer":{},"live_streams":{"hls":[{"url":"https://l.example/live.m3u8"}]}})",
                    "https://l.example/live.m3u8"},
        OptionsCase{"not json", "<html>502 Bad Gateway</html>", ""},
        OptionsCase{"error object", R"({"detail":"Not found."})", ""},
        OptionsCase{"no playlist", R"({"video_balancer":{"default":"https://b.example/v.mp4"}})", ""},
        OptionsCase{"balancer not an object", R"({"video_balancer":"https://b.example/m.m3u8"})", ""},
        // Straight onto ffmpeg's command line: never a local file or another protocol.
        OptionsCase{"file scheme", R"({"video_balancer":{"m3u8":"file:///etc/passwd.m3u8"}})", ""},
        OptionsCase{"concat", R"({"video_balancer":{"m3u8":"concat:/etc/a.m3u8|/etc/b.m3u8"}})", ""},
        OptionsCase{"array", "[1,2]", ""}));

TEST(RutubeVideoInfo, TitleAndDuration)
{
    const auto info = videoInfoFromJson(R"({"title":"Кошки \"и\" собаки","duration":61.5,"id":"x"})");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->title, u"Кошки \"и\" собаки"_s);
    EXPECT_DOUBLE_EQ(info->durationSeconds, 61.5);

    const auto bare = videoInfoFromJson(R"({"detail":"Not found."})");
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(bare->title.isEmpty());
    EXPECT_EQ(bare->durationSeconds, 0);
    EXPECT_FALSE(videoInfoFromJson("not json").has_value());
}

// What the stream options say beyond the playlist: the video's own id, and
// the subtitles worth fetching.
struct ReadCase {
    const char* name;
    const char* json;
    const char* effectiveId;  // empty: none
    QStringList captions;     // "code url" of each caption kept
};

class RutubeOptionsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RutubeOptionsTest, EffectiveIdAndCaptions)
{
    const ReadCase& c = GetParam();
    const std::optional<RutubeOptions> options = parseRutubeOptions(QByteArray(c.json));
    ASSERT_TRUE(options.has_value()) << c.name;
    EXPECT_EQ(options->playlist, u"https://b.example/m.m3u8"_s) << c.name;
    EXPECT_EQ(options->effectiveId, QString::fromUtf8(c.effectiveId)) << c.name;
    QStringList captions;
    for (const RutubeCaption& caption : options->captions)
        captions << caption.code + u' ' + caption.url;
    EXPECT_EQ(captions, c.captions) << c.name;
}

#define KOVINTA_OPTIONS(more) R"({"video_balancer":{"m3u8":"https://b.example/m.m3u8"})" more "}"

INSTANTIATE_TEST_SUITE_P(
    Answers, RutubeOptionsTest,
    ::testing::Values(
        ReadCase{"effective id and two captions",
                 KOVINTA_OPTIONS(R"(,"effective_video":"9f8e7d6c5b4a39281706f5e4d3c2b1a0","captions":[
                     {"code":"ru","file":"https://s.example/ru.vtt?t=1","langTitle":"Русский"},
                     {"code":"en","file":"http://s.example/en.srt"}])"),
                 "9f8e7d6c5b4a39281706f5e4d3c2b1a0",
                 {u"ru https://s.example/ru.vtt?t=1"_s, u"en http://s.example/en.srt"_s}},
        ReadCase{"nothing more", KOVINTA_OPTIONS(""), "", {}},
        ReadCase{"effective id too short", KOVINTA_OPTIONS(R"(,"effective_video":"9f8e7d6c5b4a39281706f5e4d3c2b1a")"), "",
                 {}},
        ReadCase{"effective id with capitals", KOVINTA_OPTIONS(R"(,"effective_video":"9F8E7D6C5B4A39281706F5E4D3C2B1A0")"),
                 "", {}},
        ReadCase{"effective id a path", KOVINTA_OPTIONS(R"(,"effective_video":"../9f8e7d6c5b4a39281706f5e4d3c2b1a0")"), "",
                 {}},
        ReadCase{"effective id a number", KOVINTA_OPTIONS(R"(,"effective_video":6722881)"), "", {}},
        ReadCase{"captions not an array", KOVINTA_OPTIONS(R"(,"captions":{"code":"ru","file":"https://s.example/ru.vtt"})"),
                 "", {}},
        // Only a caption with an http(s) file is kept; the code is kept as
        // given (the file name makes it safe).
        ReadCase{"broken captions",
                 KOVINTA_OPTIONS(R"(,"captions":["ru",null,{"code":"ru"},{"code":"de","file":""},
                     {"code":"fr","file":"file:///etc/passwd.vtt"},{"code":"it","file":"/relative.vtt"},
                     {"code":"es","file":"ftp://s.example/es.vtt"},{"code":"x","file":42},
                     {"file":"https://s.example/none.vtt"},{"code":"../a b","file":"https://s.example/odd.vtt"}])"),
                 "", {u" https://s.example/none.vtt"_s, u"../a b https://s.example/odd.vtt"_s}}));

#undef KOVINTA_OPTIONS

TEST(RutubeOptionsAnswer, NotAnObjectIsNoAnswerAndTheVideoIdReplacesTheLinks)
{
    EXPECT_FALSE(parseRutubeOptions("<html>502</html>").has_value());
    EXPECT_FALSE(parseRutubeOptions("[]").has_value());

    const RutubeVideoLink numeric{u"6722881"_s, u"p=x"_s};
    EXPECT_TRUE(numeric.numeric());
    EXPECT_FALSE((RutubeVideoLink{kId, {}}).numeric());
    const RutubeVideoLink video = effectiveVideoLink(numeric, kId);
    EXPECT_EQ(video.id, kId);
    EXPECT_EQ(video.query, u"p=x"_s);
    EXPECT_EQ(effectiveVideoLink(numeric, {}).id, u"6722881"_s);
}

}  // namespace
