#include "download/parsed_link.h"

#include "core/link_patterns.h"
#include "qstring_printing.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kTrackId = u"0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0"_s;
const QString kVideoId = u"0123456789abcdef0123456789abcdef"_s;

TEST(ParsedLink, ReadsTheKindAndEveryIdOnce)
{
    const LinkPatternTable table = LinkPatternTable::builtIn();
    const struct {
        QString text;
        QString kind;
        QString trackId;
        QString videoId;  // empty: no video part
        bool numeric;
        QString listNumber;  // empty: no list part
    } cases[] = {
        {u"http://rutube.ru/tracks/1234.html?v="_s + kTrackId, u"exp_rutube_link_v"_s, kTrackId, {}, false, {}},
        {u"http://bl.rutube.ru/"_s + kTrackId + u".xml"_s, u"exp_xml_link"_s, kTrackId, {}, false, {}},
        {u"https://rutube.ru/video/"_s + kVideoId + u"/?p=tok"_s, u"exp_rutube_video"_s, kVideoId, kVideoId, false, {}},
        {u"https://rutube.ru/play/embed/12345"_s, u"exp_rutube_video"_s, {}, u"12345"_s, true, {}},
        {u"https://rutube.ru/plst/777/"_s, u"exp_rutube_list"_s, {}, {}, false, u"777"_s},
        // Blanks and a line end around it, as a copy may bring.
        {u" https://rutube.ru/video/"_s + kVideoId + u"/\r\n"_s, u"exp_rutube_video"_s, kVideoId, kVideoId, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ParsedLink link = parseLink(table, c.text);
        ASSERT_TRUE(link.known());
        EXPECT_EQ(link.text, c.text);
        EXPECT_EQ(link.address, c.text.trimmed());
        EXPECT_EQ(link.kind, c.kind);
        EXPECT_EQ(table.name(link.index), c.kind);
        EXPECT_EQ(link.expression, table.expressionOf(c.kind));
        EXPECT_EQ(link.trackId, c.trackId);
        EXPECT_EQ(link.video.has_value(), !c.videoId.isEmpty());
        if (link.video) {
            EXPECT_EQ(link.video->id, c.videoId);
            EXPECT_EQ(link.video->numeric(), c.numeric);
        }
        EXPECT_EQ(link.list.has_value(), !c.listNumber.isEmpty());
        if (link.list) {
            EXPECT_EQ(link.list->number, c.listNumber);
        }
    }
}

TEST(ParsedLink, ALinkOfNoKindIsUnknownAndNamesNothing)
{
    const LinkPatternTable table = LinkPatternTable::builtIn();
    for (const QString& text : QStringList{u"https://example.org/video/"_s + kVideoId, QString(), u"rutube"_s}) {
        const ParsedLink link = parseLink(table, text);
        EXPECT_FALSE(link.known()) << text.toStdString();
        EXPECT_TRUE(link.kind.isEmpty());
        EXPECT_FALSE(link.video);
        EXPECT_FALSE(link.list);
    }
}

TEST(ParsedLink, TellsTheNamingWhatTheLinkIsCalled)
{
    const LinkPatternTable table = LinkPatternTable::builtIn();
    const LinkNameSource video = nameSourceOf(parseLink(table, u"https://rutube.ru/video/"_s + kVideoId + u"/"_s));
    EXPECT_TRUE(video.video);
    EXPECT_EQ(video.videoId, kVideoId);
    EXPECT_FALSE(video.numericVideo);
    const LinkNameSource embed = nameSourceOf(parseLink(table, u"https://rutube.ru/embed/987"_s));
    EXPECT_TRUE(embed.numericVideo);
    const LinkNameSource track = nameSourceOf(parseLink(table, u"http://bl.rutube.ru/"_s + kTrackId + u".xml"_s));
    EXPECT_FALSE(track.video);
    EXPECT_EQ(track.trackId, kTrackId);
}

}  // namespace
