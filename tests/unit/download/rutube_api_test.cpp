#include "download/rutube_api.h"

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

TEST_P(RutubeVideoLinkTest, IdAndQuery)
{
    const LinkCase& c = GetParam();
    const std::optional<RutubeVideoLink> link = parseRutubeVideoLink(QString::fromUtf8(c.link));
    if (*c.id == '\0') {
        EXPECT_FALSE(link.has_value()) << c.link;
        return;
    }
    ASSERT_TRUE(link.has_value()) << c.link;
    EXPECT_EQ(link->id, QString::fromUtf8(c.id));
    EXPECT_EQ(link->query, QString::fromUtf8(c.query));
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
                      // 31 and 33 characters are no id.
                      LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcde/", "", ""},
                      LinkCase{"https://rutube.ru/video/0123456789abcdef0123456789abcdef0/", "", ""},
                      LinkCase{"https://rutube.ru/tracks/1234567.html?v=0123456789abcdef0123456789abcdef", "",
                               ""}));

TEST(RutubeApiUrls, OptionsCarryEveryQueryParameterOfTheLinkInfoNone)
{
    const RutubeVideoLink link{kId, u"p=abc%26d&t=1"_s};
    EXPECT_EQ(rutubeOptionsUrl(u"https://rutube.ru/api/"_s, link),
              u"https://rutube.ru/api/play/options/0123456789abcdef0123456789abcdef/?format=json&p=abc%26d&t=1"_s);
    EXPECT_EQ(rutubeOptionsUrl(u"http://127.0.0.1:8/api/"_s, {kId, {}}),
              u"http://127.0.0.1:8/api/play/options/0123456789abcdef0123456789abcdef/?format=json"_s);
    EXPECT_EQ(rutubeVideoInfoUrl(u"https://rutube.ru/api/"_s, link),
              u"https://rutube.ru/api/video/0123456789abcdef0123456789abcdef/?format=json"_s);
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

}  // namespace
