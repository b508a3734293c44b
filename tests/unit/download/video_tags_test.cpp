// What the join writes into a saved video: the tags read from the service's
// video answer, cleaned, and the cover told by its first bytes.
#include "download/hls_remux_command.h"
#include "download/rutube_api.h"
#include "download/video_tags.h"
#include "command_line_split.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(VideoTags, TheVideoAnswerGivesEveryTagCleanOfControlCharacters)
{
    const auto info = videoInfoFromJson(QByteArrayLiteral(
        R"({"title":" Say \"hi\"\n$(rm -rf ~); `id` \u0007bell\r ","duration":6,)"
        R"("author":{"id":7,"name":"Канал\t№1"},"publication_ts":"2023-05-12T23:30:00+03:00",)"
        R"("created_ts":"2020-01-01T00:00:00","description":"Line one\r\nLine two\u0000\n\u2028end",)"
        R"("thumbnail_url":"https://pic.example/t.jpg?size=m"})"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->author, u"Канал\t№1"_s);
    EXPECT_EQ(info->thumbnailUrl, u"https://pic.example/t.jpg?size=m"_s);

    const VideoTags tags = videoTagsOf(*info, u"https://rutube.ru/video/abc/"_s);
    EXPECT_EQ(tags.title, u"Say \"hi\"$(rm -rf ~); `id` bell"_s);
    EXPECT_EQ(tags.artist, u"Канал№1"_s);
    // The day as the service wrote it, whatever this machine's zone.
    EXPECT_EQ(tags.date, u"2023-05-12"_s);
    EXPECT_EQ(tags.description, u"Line one\nLine two\nend"_s);
    EXPECT_EQ(tags.pageUrl, u"https://rutube.ru/video/abc/"_s);

    // In the fixed order, each as one argument of its own.
    const QList<std::pair<QString, QString>> expected = {{u"title"_s, tags.title},
                                                         {u"artist"_s, tags.artist},
                                                         {u"date"_s, u"2023-05-12"_s},
                                                         {u"description"_s, tags.description},
                                                         {u"comment"_s, tags.pageUrl}};
    EXPECT_EQ(mp4MetadataOf(tags), expected);
}

TEST(VideoTags, DatesFallBackAndEmptyTagsAreLeftOut)
{
    const struct {
        const char* json;
        const char* date;
    } cases[] = {
        {R"({"publication_ts":"2021-02-03T04:05:06"})", "2021-02-03"},
        {R"({"publication_ts":"2021-02-03T04:05:06.123456Z"})", "2021-02-03"},
        {R"({"publication_ts":null,"created_ts":"2019-12-31T23:59:59"})", "2019-12-31"},
        {R"({"publication_ts":"soon","created_ts":"2019-12-31"})", "2019-12-31"},
        {R"({"publication_ts":"2021-13-40T00:00:00"})", ""},
        {R"({"created_ts":42})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto info = videoInfoFromJson(QByteArray(c.json));
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(videoTagsOf(*info, {}).date, QString::fromLatin1(c.date));
    }

    // Nothing named: nothing written; a thumbnail of another scheme is no thumbnail.
    const auto bare = videoInfoFromJson(R"({"title":"\n\t","author":"not an object","thumbnail_url":"file:///etc/passwd"})");
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(bare->thumbnailUrl.isEmpty());
    const VideoTags none = videoTagsOf(*bare, {});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(mp4MetadataOf(none).isEmpty());
}

TEST(VideoTags, ALongDescriptionIsCutWithoutSplittingACharacter)
{
    RutubeVideoInfo info;
    info.description = QString(kMaxDescriptionCharacters - 1, u'a') + u"😀tail"_s;
    const QString cut = videoTagsOf(info, {}).description;
    EXPECT_EQ(cut, QString(kMaxDescriptionCharacters - 1, u'a'));

    info.description = QString(kMaxDescriptionCharacters, u'b');
    EXPECT_EQ(videoTagsOf(info, {}).description.size(), kMaxDescriptionCharacters);
}

TEST(VideoCover, OnlyJpegAndPngPicturesAreCovers)
{
    const struct {
        QByteArray bytes;
        const char* extension;
    } cases[] = {
        {QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10), "jpg"},
        {QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10), "png"},
        {"<!DOCTYPE html><html>", ""},
        {"GIF89a", ""},
        {QByteArray("\xff\xd8", 2), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(coverImageExtension(c.bytes), QString::fromLatin1(c.extension));
    }
}

TEST(HlsRemuxCommandLine, TagsAndTheCoverGoInAsArgumentsOfTheirOwn)
{
    VideoTags tags;
    tags.title = u"a \"b\" $(c)"_s;
    tags.pageUrl = u"https://rutube.ru/video/x/"_s;
    const ToolCommand command =
        hlsRemuxCommand(u"/usr/bin/ffmpeg"_s, u"/d/x.mp4.part/local.m3u8"_s, u"/d/x.mp4"_s, tags, u"/d/x.mp4.part/cover.png"_s);
    const QStringList expected = {u"-hide_banner"_s, u"-nostdin"_s, u"-nostats"_s, u"-loglevel"_s, u"error"_s,
                                  u"-protocol_whitelist"_s, u"file"_s, u"-i"_s, u"file:/d/x.mp4.part/local.m3u8"_s,
                                  u"-protocol_whitelist"_s, u"file"_s, u"-i"_s, u"file:/d/x.mp4.part/cover.png"_s,
                                  u"-map"_s, u"1:v:0"_s, u"-map"_s, u"0:v?"_s, u"-map"_s, u"0:a?"_s,
                                  u"-c"_s, u"copy"_s, u"-disposition:v:0"_s, u"attached_pic"_s,
                                  u"-metadata"_s, u"title=a \"b\" $(c)"_s,
                                  u"-metadata"_s, u"comment=https://rutube.ru/video/x/"_s,
                                  u"-f"_s, u"mp4"_s, u"-y"_s, u"file:/d/x.mp4"_s};
    EXPECT_EQ(command.arguments, expected);
    EXPECT_EQ(splitCommandLine(command.commandLine), QStringList{command.program} + expected);

    // Without tags and cover: the plain join.
    EXPECT_EQ(hlsRemuxCommand(u"ff"_s, u"/p"_s, u"/o"_s, {}, {}).arguments,
              hlsRemuxCommand(u"ff"_s, u"/p"_s, u"/o"_s).arguments);
}

}  // namespace
