// An HLS playlist read as any bytes: it is invalid with a reason, a master
// playlist of http(s) variants, or a media playlist whose segments are http(s)
// addresses with finite lengths, sequence numbers of their positions, byte ranges
// that fit a 64-bit offset and 16-byte initialisation vectors. The local
// playlist written for ffmpeg reads back with the same segments. Built as a
// libFuzzer target with Clang (KOVINTA_FUZZ) and replayed over the stored
// corpus as an ordinary test.

#include "download/hls_playlist.h"
#include "fuzz_support.h"

#include <cmath>
#include <limits>

namespace {

constexpr char kTarget[] = "hls playlist";

bool fetchable(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

void checkVariants(const QList<HlsVariant>& variants)
{
    for (const HlsVariant& variant : variants)
        if (!fetchable(variant.url))
            fuzz::fail(kTarget, "a variant that is no http(s) address", variant.url.toString());
    const auto inList = [&](const HlsVariant& chosen) {
        return &chosen >= variants.constData() && &chosen < variants.constData() + variants.size();
    };
    if (!inList(bestVariant(variants)))
        fuzz::fail(kTarget, "the best variant is none of the list");
    for (const int cap : {0, 240, 720, 100000})
        if (!inList(chooseVariant(variants, cap)))
            fuzz::fail(kTarget, "the chosen variant is none of the list", QString::number(cap));
}

void checkSegments(const HlsPlaylist& playlist)
{
    const QList<HlsSegment>& segments = playlist.segments;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const HlsSegment& segment = segments[i];
        if (!fetchable(segment.url))
            fuzz::fail(kTarget, "a segment that is no http(s) address", segment.url.toString());
        if (segment.uriLine.isEmpty() || segment.uriLine.startsWith('#') || segment.uriLine.contains('\n'))
            fuzz::fail(kTarget, "a segment line that is no address line", QString::fromUtf8(segment.uriLine));
        if (!std::isfinite(segment.duration) || segment.duration < 0)
            fuzz::fail(kTarget, "a segment length below zero or not finite", QString::number(segment.duration));
        // Consecutive within a run: an EXT-X-MEDIA-SEQUENCE after a segment
        // (which RFC 8216 forbids) renumbers the segments after it.
        if (segment.sequence < i)
            fuzz::fail(kTarget, "a sequence number below its position", QString::number(segment.sequence));
        if (segment.rangeLength < 0 ? (segment.rangeLength != -1 || segment.rangeOffset != 0)
                                    : (segment.rangeLength == 0 || segment.rangeOffset < 0
                                       || segment.rangeOffset > std::numeric_limits<qint64>::max() - segment.rangeLength))
            fuzz::fail(kTarget, "a byte range out of bounds",
                       QString::number(segment.rangeOffset) + u'@' + QString::number(segment.rangeLength));
        if (segment.key.method == HlsKey::Method::Aes128 && !fetchable(segment.key.url))
            fuzz::fail(kTarget, "a key that is no http(s) address", segment.key.url.toString());
        if (segment.key.method != HlsKey::Method::Aes128 && segment.key.iv)
            fuzz::fail(kTarget, "an initialisation vector without an AES-128 key");
        if (segmentIv(segment).size() != 16)
            fuzz::fail(kTarget, "an initialisation vector that is not 16 bytes", QString::fromLatin1(segmentIv(segment).toHex()));
    }
    if (segmentListDigest(playlist).size() != 64)
        fuzz::fail(kTarget, "a digest that is not SHA-256 in hex");

    // The joined segments are handed to ffmpeg in a playlist of their own.
    QList<QString> names;
    for (qsizetype i = 0; i < segments.size(); ++i)
        names.append(QStringLiteral("segment%1.ts").arg(i));
    const QByteArray local = localPlaylist(playlist, names);
    const HlsPlaylist reread = parseHlsPlaylist(local, QUrl(QStringLiteral("http://local.example/p/index.m3u8")));
    if (reread.kind != HlsPlaylist::Kind::Media || !reread.endList || reread.segments.size() != segments.size())
        fuzz::fail(kTarget, "the local playlist does not read back", QString::fromUtf8(local.left(2000)) + reread.error);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const HlsSegment& back = reread.segments[i];
        if (back.discontinuity != segments[i].discontinuity || back.key.method != HlsKey::Method::None
            || back.rangeLength != -1 || back.uriLine != names[i].toUtf8()
            || std::abs(back.duration - segments[i].duration) > 1e-6 * std::max(1.0, segments[i].duration))
            fuzz::fail(kTarget, "a segment of the local playlist reads back otherwise", QString::number(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = fuzz::bytesOf(data, size);
    const HlsPlaylist playlist = parseHlsPlaylist(text, QUrl(QStringLiteral("https://cdn.example/v/123/index.m3u8?token=abc")));
    const qsizetype lines = text.count('\n') + 1;
    switch (playlist.kind) {
    case HlsPlaylist::Kind::Invalid:
        if (playlist.error.isEmpty() || !playlist.variants.isEmpty() || !playlist.segments.isEmpty())
            fuzz::fail(kTarget, "an invalid playlist without its reason, or with content", playlist.error);
        break;
    case HlsPlaylist::Kind::Master:
        if (playlist.variants.isEmpty() || !playlist.segments.isEmpty() || playlist.variants.size() >= lines)
            fuzz::fail(kTarget, "a master playlist without variants, or with segments");
        checkVariants(playlist.variants);
        break;
    case HlsPlaylist::Kind::Media:
        if (!playlist.variants.isEmpty() || playlist.segments.size() >= lines)
            fuzz::fail(kTarget, "a media playlist with variants, or more segments than lines");
        checkSegments(playlist);
        break;
    }
    return 0;
}
