#include "download/hls_playlist.h"
#include "download/variant_copies.h"

#include "download/hls_remux_command.h"

#include "command_line_split.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QUrl kBase(u"https://cdn.example/v/123/index.m3u8?token=abc"_s);

TEST(HlsPlaylist, MediaSegmentsResolvedAgainstThePlaylistsAddress)
{
    const HlsPlaylist p = parseHlsPlaylist("\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXT-X-TARGETDURATION:4\r\n"
                                           "#EXT-X-MEDIA-SEQUENCE:7\r\n#EXTINF:4.0,\r\nseg0.ts\r\n"
                                           "#EXTINF:3.5,title, with comma\r\n/abs/seg1.ts?x=1\r\n"
                                           "#EXTINF:2,\r\n../up/seg2.ts\r\n"
                                           "#EXTINF:1.25,\r\nhttp://other.example/seg3.ts\r\n#EXT-X-ENDLIST\r\n",
                                           kBase);
    ASSERT_EQ(p.kind, HlsPlaylist::Kind::Media) << p.error.toStdString();
    EXPECT_TRUE(p.endList);
    ASSERT_EQ(p.segments.size(), 4);
    const struct {
        const char* url;
        double duration;
        qint64 sequence;
    } expected[] = {
        {"https://cdn.example/v/123/seg0.ts", 4.0, 7},
        {"https://cdn.example/abs/seg1.ts?x=1", 3.5, 8},
        {"https://cdn.example/v/up/seg2.ts", 2, 9},
        {"http://other.example/seg3.ts", 1.25, 10},
    };
    for (qsizetype i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.segments[i].url.toString(), QString::fromLatin1(expected[i].url));
        EXPECT_DOUBLE_EQ(p.segments[i].duration, expected[i].duration);
        EXPECT_EQ(p.segments[i].sequence, expected[i].sequence);
        EXPECT_EQ(p.segments[i].key.method, HlsKey::Method::None);
    }
    EXPECT_DOUBLE_EQ(p.totalDuration(), 10.75);
    EXPECT_TRUE(segmentDownloadObstacle(p).isEmpty());
}

TEST(HlsPlaylist, MasterPlaylistPicksWhatFfmpegWouldCopy)
{
    const HlsPlaylist p = parseHlsPlaylist(
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x240,CODECS=\"avc1.4d401e,mp4a.40.2\"\nlow/i.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=1200000,AVERAGE-BANDWIDTH=900000,RESOLUTION=640x480\nhttps://cdn2.example/hi.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=1200000,RESOLUTION=320x240\nsame-rate-smaller.m3u8\n",
        kBase);
    ASSERT_EQ(p.kind, HlsPlaylist::Kind::Master) << p.error.toStdString();
    ASSERT_EQ(p.variants.size(), 3);
    EXPECT_EQ(p.variants[0].url.toString(), u"https://cdn.example/v/123/low/i.m3u8"_s);
    EXPECT_EQ(p.variants[0].width, 320);
    EXPECT_EQ(bestVariant(p.variants).url.toString(), u"https://cdn2.example/hi.m3u8"_s);
    // The average rate is what a speed limit paces ffmpeg by.
    EXPECT_EQ(p.variants[1].averageBandwidth, 900000);
    EXPECT_EQ(p.variants[0].averageBandwidth, 0);
}

// The "video quality" setting's choice among a master playlist's variants.
TEST(HlsPlaylist, ChooseVariantByTheHeightCap)
{
    // RESOLUTION as WxH, "-" for none; BANDWIDTH in bits per second.
    const auto variants = [](std::initializer_list<std::pair<const char*, qint64>> list) {
        QList<HlsVariant> out;
        for (const auto& [size, bandwidth] : list) {
            HlsVariant v;
            v.bandwidth = bandwidth;
            if (const QList<QByteArray> wh = QByteArray(size).split('x'); wh.size() == 2) {
                v.width = wh[0].toInt();
                v.height = wh[1].toInt();
            }
            v.url = QUrl(u"https://cdn.example/"_s + QString::fromLatin1(size) + u'/' + QString::number(bandwidth));
            out.append(v);
        }
        return out;
    };
    // Listed in no order of size, as services do.
    const QList<HlsVariant> ladder =
        variants({{"640x360", 800000}, {"1920x1080", 5000000}, {"256x144", 200000}, {"1280x720", 2400000},
                  {"854x480", 1200000}});
    const QList<HlsVariant> tiedHeights = variants({{"1280x720", 1800000}, {"1280x720", 3000000}, {"640x360", 700000},
                                                    {"480x360", 500000}});
    const QList<HlsVariant> someUnsized =
        variants({{"-", 9000000}, {"640x360", 800000}, {"-", 64000}, {"1280x720", 2400000}});
    const QList<HlsVariant> noneSized = variants({{"-", 2400000}, {"-", 800000}, {"-", 5000000}});
    const QList<HlsVariant> single = variants({{"1280x720", 2400000}});

    const struct {
        const char* what;
        const QList<HlsVariant>& list;
        int maxHeight;
        const char* chosen;  // WxH/bandwidth of the expected variant
    } cases[] = {
        {"0 is the best", ladder, 0, "1920x1080/5000000"},
        {"a negative cap is the best too", ladder, -1, "1920x1080/5000000"},
        {"a cap equal to a height takes it", ladder, 720, "1280x720/2400000"},
        {"a cap between heights takes the one below", ladder, 700, "854x480/1200000"},
        {"a cap above every height takes the tallest", ladder, 4320, "1920x1080/5000000"},
        {"a cap below every height takes the shortest", ladder, 100, "256x144/200000"},
        {"of two as tall, the higher bandwidth", tiedHeights, 720, "1280x720/3000000"},
        {"below all, of two as short, the lower bandwidth", tiedHeights, 240, "480x360/500000"},
        {"under a cap the unsized are passed over", someUnsized, 1080, "1280x720/2400000"},
        {"... also when nothing sized fits", someUnsized, 144, "640x360/800000"},
        {"with no cap the unsized count by bandwidth", someUnsized, 0, "-/9000000"},
        {"none sized: the lowest bandwidth", noneSized, 480, "-/800000"},
        {"none sized, no cap: the highest bandwidth", noneSized, 0, "-/5000000"},
        {"one variant under any cap", single, 144, "1280x720/2400000"},
        {"one variant, no cap", single, 0, "1280x720/2400000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chooseVariant(c.list, c.maxHeight).url.toString(),
                  u"https://cdn.example/"_s + QString::fromLatin1(c.chosen));
    }
}

TEST(HlsPlaylist, KeysAndTheirInitialisationVectors)
{
    const HlsPlaylist p = parseHlsPlaylist(
        "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:258\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"key1.bin?a=1,b=2\"\n#EXTINF:1,\na.ts\n#EXTINF:1,\nb.ts\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.example/k2\",IV=0x000102030405060708090A0B0C0D0E0F\n"
        "#EXTINF:1,\nc.ts\n#EXT-X-KEY:METHOD=NONE\n#EXTINF:1,\nd.ts\n#EXT-X-ENDLIST\n",
        kBase);
    ASSERT_EQ(p.kind, HlsPlaylist::Kind::Media) << p.error.toStdString();
    ASSERT_EQ(p.segments.size(), 4);
    EXPECT_EQ(p.segments[0].key.method, HlsKey::Method::Aes128);
    EXPECT_EQ(p.segments[0].key.url.toString(), u"https://cdn.example/v/123/key1.bin?a=1,b=2"_s);
    EXPECT_EQ(p.segments[1].key, p.segments[0].key);
    // No IV: the sequence number, big-endian in 128 bits.
    EXPECT_EQ(segmentIv(p.segments[1]).toHex(), "00000000000000000000000000000103");
    EXPECT_EQ(p.segments[2].key.url.toString(), u"https://keys.example/k2"_s);
    EXPECT_EQ(segmentIv(p.segments[2]).toHex(), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(p.segments[3].key.method, HlsKey::Method::None);
    EXPECT_TRUE(segmentDownloadObstacle(p).isEmpty());
}

TEST(HlsPlaylist, ByteRangesDiscontinuitiesAndTheLocalPlaylist)
{
    const HlsPlaylist p = parseHlsPlaylist("#EXTM3U\n#EXTINF:2,\n#EXT-X-BYTERANGE:1000@0\nall.ts\n"
                                           "#EXTINF:2,\n#EXT-X-BYTERANGE:500\nall.ts\n"
                                           "#EXT-X-DISCONTINUITY\n#EXTINF:1.5,\nother.ts\n#EXT-X-ENDLIST\n",
                                           kBase);
    ASSERT_EQ(p.kind, HlsPlaylist::Kind::Media) << p.error.toStdString();
    ASSERT_EQ(p.segments.size(), 3);
    EXPECT_EQ(p.segments[0].rangeOffset, 0);
    EXPECT_EQ(p.segments[0].rangeLength, 1000);
    EXPECT_EQ(p.segments[1].rangeOffset, 1000);  // continues after the last range
    EXPECT_EQ(p.segments[1].rangeLength, 500);
    EXPECT_EQ(p.segments[2].rangeLength, -1);
    EXPECT_FALSE(p.segments[1].discontinuity);
    EXPECT_TRUE(p.segments[2].discontinuity);
    EXPECT_EQ(localPlaylist(p, {u"00000.ts"_s, u"00001.ts"_s, u"00002.ts"_s}),
              "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-TARGETDURATION:2\n"
              "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.000000,\n00000.ts\n#EXTINF:2.000000,\n00001.ts\n"
              "#EXT-X-DISCONTINUITY\n#EXTINF:1.500000,\n00002.ts\n#EXT-X-ENDLIST\n");
}

// A length no integer holds still gives a target duration at least as long.
TEST(HlsPlaylist, TheLocalPlaylistOfAnAbsurdlyLongSegment)
{
    const HlsPlaylist p = parseHlsPlaylist("#EXTM3U\n#EXTINF:1e300,\na.ts\n#EXT-X-ENDLIST\n", kBase);
    ASSERT_EQ(p.kind, HlsPlaylist::Kind::Media) << p.error.toStdString();
    const QByteArray local = localPlaylist(p, {u"00000.ts"_s});
    const qsizetype at = local.indexOf("#EXT-X-TARGETDURATION:") + 22;
    EXPECT_GE(local.mid(at, local.indexOf('\n', at) - at).toDouble(), 1e300) << local.constData();
    EXPECT_EQ(parseHlsPlaylist(local, kBase).segments.size(), 1);
}

TEST(HlsPlaylist, WhatTheSegmentDownloaderLeavesToFfmpeg)
{
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"live: no end list", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\na.ts\n"},
        {"fragmented MP4", "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:1,\na.m4s\n#EXT-X-ENDLIST\n"},
        {"SAMPLE-AES", "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n"},
        {"no segments", "#EXTM3U\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HlsPlaylist p = parseHlsPlaylist(c.text, kBase);
        ASSERT_EQ(p.kind, HlsPlaylist::Kind::Media) << p.error.toStdString();
        EXPECT_FALSE(segmentDownloadObstacle(p).isEmpty());
    }
}

TEST(HlsPlaylist, GarbageAndUnsafeAddressesAreRefused)
{
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"HTML", "<html><body>502 Bad Gateway</body></html>"},
        {"no header", "#EXTINF:1,\na.ts\n"},
        {"address without EXTINF", "#EXTM3U\na.ts\n#EXT-X-ENDLIST\n"},
        {"bad duration", "#EXTM3U\n#EXTINF:abc,\na.ts\n"},
        {"negative duration", "#EXTM3U\n#EXTINF:-1,\na.ts\n"},
        {"infinite duration", "#EXTM3U\n#EXTINF:inf,\na.ts\n#EXT-X-ENDLIST\n"},
        {"duration not a number", "#EXTM3U\n#EXTINF:nan,\na.ts\n#EXT-X-ENDLIST\n"},
        {"sequence past 64 bits", "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:9223372036854775807\n#EXTINF:1,\na.ts\n"
                                  "#EXTINF:1,\nb.ts\n#EXT-X-ENDLIST\n"},
        {"range past 64 bits", "#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:10@9223372036854775800\na.ts\n"},
        {"continued range past 64 bits", "#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:9223372036854775800@0\na.ts\n"
                                         "#EXTINF:1,\n#EXT-X-BYTERANGE:9223372036854775800\na.ts\n"},
        {"file: segment", "#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n"},
        {"concat: segment", "#EXTM3U\n#EXTINF:1,\nconcat:a|b\n#EXT-X-ENDLIST\n"},
        {"file: variant", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nfile:///etc/passwd\n"},
        {"file: key", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"file:///k\"\n#EXTINF:1,\na.ts\n"},
        {"key without URI", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128\n#EXTINF:1,\na.ts\n"},
        {"short IV", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x0102\n#EXTINF:1,\na.ts\n"},
        {"range without offset", "#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:10\na.ts\n"},
        {"bad range", "#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:x@1\na.ts\n"},
        {"variants and segments", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n#EXTINF:1,\na.ts\n"},
        {"stream info without address", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HlsPlaylist p = parseHlsPlaylist(c.text, kBase);
        EXPECT_EQ(p.kind, HlsPlaylist::Kind::Invalid);
        EXPECT_FALSE(p.error.isEmpty());
    }
}

// A master that lists a variant twice, on two hosts, names one variant with a
// reserve copy: the same picture and codecs at a rate within 10 %, or without
// those attributes the same path elsewhere.
TEST(HlsPlaylist, CopiesOfAVariantAreOneVariant)
{
    const struct {
        const char* first;   // attributes and address of each entry
        const char* second;
        bool copies;
    } cases[] = {
        {"BANDWIDTH=1000000,RESOLUTION=640x360,CODECS=\"avc1\"\nhttps://a.cdn/v/1.m3u8",
         "BANDWIDTH=1000000,RESOLUTION=640x360,CODECS=\"avc1\"\nhttps://b.cdn/x/1.m3u8", true},
        {"BANDWIDTH=1000000,RESOLUTION=640x360\nhttps://a.cdn/v/1.m3u8",
         "BANDWIDTH=1090000,RESOLUTION=640x360\nhttps://b.cdn/v/1.m3u8", true},
        {"BANDWIDTH=1000000,RESOLUTION=640x360\nhttps://a.cdn/v/1.m3u8",
         "BANDWIDTH=1200000,RESOLUTION=640x360\nhttps://b.cdn/v/1.m3u8", false},  // another rate
        {"BANDWIDTH=1000000,RESOLUTION=640x360,CODECS=\"avc1\"\nhttps://a.cdn/v/1.m3u8",
         "BANDWIDTH=1000000,RESOLUTION=640x360,CODECS=\"hvc1\"\nhttps://b.cdn/v/1.m3u8", false},
        {"BANDWIDTH=1000000,RESOLUTION=640x360\nhttps://a.cdn/v/1.m3u8",
         "BANDWIDTH=1000000,RESOLUTION=1280x720\nhttps://b.cdn/v/1.m3u8", false},
        {"BANDWIDTH=1000000\nhttps://a.cdn/v/1.m3u8", "BANDWIDTH=2000000\nhttps://b.cdn/v/1.m3u8", true},
        {"BANDWIDTH=1000000\nhttps://a.cdn/v/1.m3u8", "BANDWIDTH=1000000\nhttps://b.cdn/v/2.m3u8", false},
        {"BANDWIDTH=1000000\nhttps://a.cdn/v/1.m3u8", "BANDWIDTH=1000000\nhttps://a.cdn/v/1.m3u8?x", false},
        {"BANDWIDTH=9223372036854775807,RESOLUTION=1x1\nhttps://a.cdn/1.m3u8",
         "BANDWIDTH=-9223372036854775807,RESOLUTION=1x1\nhttps://b.cdn/1.m3u8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        const HlsPlaylist p = parseHlsPlaylist(QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:") + c.first +
                                                   "\n#EXT-X-STREAM-INF:" + c.second + "\n",
                                               kBase);
        ASSERT_EQ(p.kind, HlsPlaylist::Kind::Master) << p.error.toStdString();
        ASSERT_EQ(p.variants.size(), c.copies ? 1 : 2);
        if (c.copies) {
            const QString reserve = QString::fromLatin1(c.second).section(u'\n', 1);
            EXPECT_EQ(p.variants[0].copies, QList<QUrl>{QUrl(reserve)});
            EXPECT_EQ(p.variants[0].url, QUrl(QString::fromLatin1(c.first).section(u'\n', 1)));
        }
    }
}

TEST(VariantCopies, MovesOnUntilNoneIsLeftAndNamesEachHostsReason)
{
    VariantCopies copies({QUrl(u"https://a.cdn/1.m3u8"_s), QUrl(u"http://127.0.0.1:8080/1.m3u8"_s)});
    EXPECT_EQ(copies.host(), u"a.cdn"_s);
    EXPECT_TRUE(copies.hasReserve());
    EXPECT_EQ(copies.reasons(u"HTTP 403"_s), u"HTTP 403"_s);
    EXPECT_TRUE(copies.moveOn(u"HTTP 403"_s));
    EXPECT_EQ(copies.playlist(), QUrl(u"http://127.0.0.1:8080/1.m3u8"_s));
    EXPECT_FALSE(copies.hasReserve());
    EXPECT_FALSE(copies.moveOn(u"HTTP 404"_s));
    EXPECT_EQ(copies.reasons(u"HTTP 404"_s), u"a.cdn: HTTP 403; 127.0.0.1:8080: HTTP 404"_s);
}

TEST(HlsPlaylist, TheDigestNamesTheSegmentListNotThePlaylistsAddress)
{
    const QByteArray text = "#EXTM3U\n#EXTINF:1,\na.ts\n#EXTINF:1,\nb.ts\n#EXT-X-ENDLIST\n";
    const HlsPlaylist first = parseHlsPlaylist(text, kBase);
    const HlsPlaylist freshToken =
        parseHlsPlaylist(text, QUrl(u"https://cdn.example/v/123/index.m3u8?token=new"_s));
    const HlsPlaylist other =
        parseHlsPlaylist("#EXTM3U\n#EXTINF:1,\na.ts\n#EXTINF:1,\nc.ts\n#EXT-X-ENDLIST\n", kBase);
    EXPECT_EQ(segmentListDigest(first), segmentListDigest(freshToken));
    EXPECT_NE(segmentListDigest(first), segmentListDigest(other));

    // Signed segment addresses: new signatures, or the same paths on a reserve
    // host, name the same list; another length or sequence does not.
    const auto signedList = [](const char* host, const char* signature, const char* second, const char* sequence) {
        return segmentListDigest(parseHlsPlaylist(
            QByteArray("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:") + sequence + "\n#EXTINF:1,\nhttps://" + host +
                "/v/a.ts?s=" + signature + "\n#EXTINF:" + second + ",\nhttps://" + host + "/v/b.ts?s=" + signature +
                "\n#EXT-X-ENDLIST\n",
            kBase));
    };
    const QByteArray run1 = signedList("cdn1.example", "aaa", "1", "0");
    EXPECT_EQ(run1, signedList("cdn1.example", "bbb", "1", "0"));
    EXPECT_EQ(run1, signedList("cdn2.example", "ccc", "1", "0"));
    EXPECT_NE(run1, signedList("cdn1.example", "aaa", "1.5", "0"));
    EXPECT_NE(run1, signedList("cdn1.example", "aaa", "1", "7"));
}

TEST(HlsRemuxCommandLine, ReadsOnlyLocalFilesAndCopiesIntoTheMp4)
{
    const ToolCommand command =
        hlsRemuxCommand(u"/usr/bin/ffmpeg"_s, u"/home/u/-a \"b\".mp4.part/local.m3u8"_s, u"/home/u/-a \"b\".mp4"_s);
    const QStringList expected = {u"-hide_banner"_s, u"-nostdin"_s, u"-nostats"_s, u"-loglevel"_s, u"error"_s,
                                  u"-protocol_whitelist"_s, u"file"_s, u"-i"_s,
                                  u"file:/home/u/-a \"b\".mp4.part/local.m3u8"_s, u"-c"_s, u"copy"_s, u"-f"_s,
                                  u"mp4"_s, u"-y"_s, u"file:/home/u/-a \"b\".mp4"_s};
    EXPECT_EQ(command.program, u"/usr/bin/ffmpeg"_s);
    EXPECT_EQ(command.arguments, expected);
    EXPECT_EQ(splitCommandLine(command.commandLine), QStringList{command.program} + expected);
}

}  // namespace
