#include "download/track_descriptor.h"

#include "qstring_printing.h"
#include "random_bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

QByteArray descriptor(const QByteArray& section)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<track>\n  <stream><![CDATA[" + section +
           "]]></stream>\n</track>\n";
}

struct Case {
    const char* what;
    QByteArray body;
    StreamScheme scheme;
    QString address;
};

TEST(TrackDescriptor, FindsTheStreamAddress)
{
    const Case cases[] = {
        {"HTTP address", descriptor("http://127.0.0.1:8080/dir/x.flv?e=1"), StreamScheme::Http,
         u"http://127.0.0.1:8080/dir/x.flv?e=1"_s},
        {"RTMP address", descriptor("rtmp://127.0.0.1:1935/rutube_vod_2/mp4:dir/x.mp4?e=1"), StreamScheme::Rtmp,
         u"rtmp://127.0.0.1:1935/rutube_vod_2/mp4:dir/x.mp4?e=1"_s},
        // Mended: the address on a line of its own comes without the blanks and breaks around it.
        {"address on a line of its own", descriptor("\r\n   rtmp://h/vod/mp4:x.mp4 \t\r\n  "), StreamScheme::Rtmp,
         u"rtmp://h/vod/mp4:x.mp4"_s},
        // Mended: a later section no longer runs into the address.
        {"later CDATA section",
         "<t><s><![CDATA[http://h/x.flv]]></s><title><![CDATA[A title]]></title></t>\n", StreamScheme::Http,
         u"http://h/x.flv"_s},
        {"two addresses: the last one", "<t><a><![CDATA[http://h/a.flv]]></a><b><![CDATA[rtmp://h/vod/b]]></b></t>",
         StreamScheme::Rtmp, u"rtmp://h/vod/b"_s},
        {"single bracket inside", descriptor("http://h/a]b.flv"), StreamScheme::Http, u"http://h/a]b.flv"_s},
        {"entities stay as written", descriptor("http://h/x.flv?a=1&amp;b=2"), StreamScheme::Http,
         u"http://h/x.flv?a=1&amp;b=2"_s},
        {"UTF-8", descriptor("http://h/видео.flv"), StreamScheme::Http, u"http://h/видео.flv"_s},
        // Characters a shell would act on are plain text here: the tools are
        // started without a shell, each argument on its own.
        {"quotes and $( )", descriptor("http://h/a\"b'c$(touch x)`id`\\d.flv"), StreamScheme::Http,
         u"http://h/a\"b'c$(touch x)`id`\\d.flv"_s},
        {"zero bytes elsewhere", QByteArray("<?xml\0\0?>", 9) + descriptor("http://h/x.flv") + QByteArray("\0", 1),
         StreamScheme::Http, u"http://h/x.flv"_s},

        {"error page without CDATA", "<html><body><h1>Service unavailable</h1></body></html>", StreamScheme::None, {}},
        {"scheme in capitals", descriptor("HTTP://h/x.flv"), StreamScheme::None, {}},
        {"neither http nor rtmp", descriptor("ftp://h/x.flv"), StreamScheme::None, {}},
        {"file address", descriptor("file:///etc/passwd"), StreamScheme::None, {}},
        {"scheme alone", descriptor("http://"), StreamScheme::None, {}},
        {"scheme and blanks", descriptor("rtmp://  \n"), StreamScheme::None, {}},
        {"section not closed", "<t><s><![CDATA[http://h/x.flv</s></t>", StreamScheme::None, {}},
        {"body ends at the closer", "<t><s><![CDATA[http://h/x.flv]]", StreamScheme::None, {}},
        {"nothing before the opener", "CDATA[http://h/x.flv]]>", StreamScheme::None, {}},
        {"text before the scheme", descriptor("see http://h/x.flv"), StreamScheme::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackDescriptor found = parseTrackDescriptor(c.body);
        EXPECT_EQ(found.scheme, c.scheme);
        EXPECT_EQ(found.address, c.address);
    }
}

TEST(TrackDescriptor, DebugEntriesShowTheWholeBody)
{
    const QByteArray body = descriptor("http://h/видео.flv");
    const QString rule(40, u'-');
    const TrackDescriptor found = parseTrackDescriptor(body);
    ASSERT_EQ(found.debugEntries.size(), 2);
    // The size is the body's, in bytes, as it came from the server.
    EXPECT_EQ(found.debugEntries[0],
              u"DEBUG: Parse_xml() source code was successfully loaded, size: %1b"_s.arg(body.size()));
    EXPECT_EQ(found.debugEntries[1], rule + u"\r\n"_s + QString::fromUtf8(body) + u"\r\n"_s + rule);

    // A huge body is shown cut, saying so; its address is still found.
    const QByteArray huge = QByteArray(300 * 1024, 'z') + descriptor("http://h/far.flv");
    const TrackDescriptor far = parseTrackDescriptor(huge);
    EXPECT_EQ(far.address, u"http://h/far.flv"_s);
    ASSERT_EQ(far.debugEntries.size(), 2);
    EXPECT_EQ(far.debugEntries[1],
              rule + u"\r\n"_s + QString(kDebugCopyBytes, u'z') + u"\r\n[... cut at 65536 of %1 bytes]\r\n"_s.arg(huge.size()) + rule);

    // A body without an address is still shown; an empty one (a failed fetch) is not.
    EXPECT_EQ(parseTrackDescriptor("<html>gone</html>").debugEntries.size(), 2);
    EXPECT_TRUE(parseTrackDescriptor(QByteArray()).debugEntries.isEmpty());
}

TEST(TrackDescriptor, SeveralMegabytes)
{
    constexpr qsizetype kSize = 5 * 1024 * 1024;
    QByteArray noise = randomBytes(kSize);  // any byte, zero bytes included
    noise.replace("CDATA[", "cdata_");

    // The address after megabytes of other text.
    const TrackDescriptor late = parseTrackDescriptor(noise + descriptor("rtmp://h/vod/mp4:x.mp4"));
    EXPECT_EQ(late.address, u"rtmp://h/vod/mp4:x.mp4"_s);
    EXPECT_EQ(late.debugEntries.size(), 2);

    // Megabytes of openers that no closer follows, and of openers all sharing one
    // closer far away: each opener must not cost a walk over the rest of the text.
    QByteArray openers;
    while (openers.size() < kSize)
        openers += "<![CDATA[http://h/";
    EXPECT_TRUE(parseTrackDescriptor(openers).address.isEmpty());
    const QByteArray blanks(kSize, ' ');
    EXPECT_EQ(parseTrackDescriptor(openers + blanks + "]]>").address, u"http://h/"_s);
    EXPECT_EQ(parseTrackDescriptor("<![CDATA[" + blanks + "http://h/" + blanks + "]]>").address, u"http://h/"_s);
}

TEST(TrackDescriptor, DescriptorAddress)
{
    EXPECT_EQ(descriptorUrl(u"127.0.0.1:8080"_s, u"0123456789abcdef0123456789abcdef"_s),
              u"http://127.0.0.1:8080/0123456789abcdef0123456789abcdef.xml"_s);
}

}  // namespace
