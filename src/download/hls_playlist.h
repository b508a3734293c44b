#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The parts of an HLS playlist (RFC 8216) the segment downloader needs: a
// master playlist's variants, or a media playlist's segments with their keys,
// byte ranges and discontinuities. Addresses are resolved against the
// playlist's own address; only http and https addresses are taken.

struct HlsVariant {
    QUrl url;
    qint64 bandwidth = 0;         // BANDWIDTH: the peak, bits a second
    qint64 averageBandwidth = 0;  // AVERAGE-BANDWIDTH; 0 when not given
    int width = 0;
    int height = 0;
    QByteArray codecs;     // CODECS as written, empty when not given
    // The same picture served elsewhere (a video service lists each variant
    // twice, a primary and a reserve on another CDN), in the order listed:
    // entries with the same RESOLUTION and CODECS and a BANDWIDTH within 10 %,
    // or, without those attributes, the same address path on another host.
    QList<QUrl> copies;
};

// Whether `copy` is the same picture as `variant`, served elsewhere.
bool isCopyOf(const HlsVariant& copy, const HlsVariant& variant);

struct HlsKey {
    enum class Method { None, Aes128, Other };
    Method method = Method::None;
    QUrl url;                       // Aes128 only
    std::optional<QByteArray> iv;   // 16 bytes; absent: the segment's sequence number
    QString methodName;             // as written, for a message about an Other method

    friend bool operator==(const HlsKey&, const HlsKey&) = default;
};

struct HlsSegment {
    QUrl url;
    double duration = 0;
    qint64 sequence = 0;  // EXT-X-MEDIA-SEQUENCE plus the position
    // EXT-X-BYTERANGE: the first byte and the length; length < 0 for the whole file.
    qint64 rangeOffset = 0;
    qint64 rangeLength = -1;
    bool discontinuity = false;  // EXT-X-DISCONTINUITY before it
    HlsKey key;
    QByteArray uriLine;          // the address as the playlist writes it
};

struct HlsPlaylist {
    enum class Kind { Invalid, Master, Media };
    Kind kind = Kind::Invalid;
    QString error;                // Invalid: why
    QList<HlsVariant> variants;   // Master; each once, its copies inside it
    QList<HlsSegment> segments;   // Media
    bool endList = false;         // EXT-X-ENDLIST: the whole video, not a live window
    bool hasInitSection = false;  // EXT-X-MAP (fragmented MP4)
    double targetDuration = 0;

    double totalDuration() const;
};

// Parses `text`, the playlist fetched from `base`.
HlsPlaylist parseHlsPlaylist(const QByteArray& text, const QUrl& base);

// The variant ffmpeg would copy with `-c copy`: the highest bandwidth, then the
// largest picture. The list must not be empty.
const HlsVariant& bestVariant(const QList<HlsVariant>& variants);

// The variant the "video quality" setting asks for. `maxHeight` 0 (or less):
// bestVariant(). Otherwise the tallest variant no taller than `maxHeight` (of
// two as tall, the higher bandwidth); when none is that low, the shortest (of
// two as short, the lower bandwidth). A variant without RESOLUTION cannot be
// shown to fit a cap and is passed over while some variant has one; when none
// has, the lowest bandwidth is the nearest thing to a small picture. The list
// must not be empty.
const HlsVariant& chooseVariant(const QList<HlsVariant>& variants, int maxHeight);

// Why the segment downloader cannot save this media playlist itself (empty: it
// can): a live window, fragmented MP4, a key method other than AES-128.
QString segmentDownloadObstacle(const HlsPlaylist& playlist);

// What names a media playlist across runs: the hash of its segments' address
// paths, sequence numbers, durations and byte ranges. A playlist's and its
// segments' addresses often carry a fresh signature in their query, and a
// reserve copy lives on another host; the segment list of the same video
// stays the same.
QByteArray segmentListDigest(const HlsPlaylist& playlist);

// The initialisation vector of `segment`: the one its key names, else its
// sequence number as a 128-bit big-endian number.
QByteArray segmentIv(const HlsSegment& segment);

// The local playlist ffmpeg joins the saved segments by: `fileName(i)` for the
// i-th segment, the durations and discontinuities of `playlist`, no keys (the
// segments are saved decrypted).
QByteArray localPlaylist(const HlsPlaylist& playlist, const QList<QString>& fileNames);
