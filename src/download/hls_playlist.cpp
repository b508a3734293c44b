#include "download/hls_playlist.h"

#include <QCryptographicHash>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

bool fetchable(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

// An attribute list: NAME=VALUE,NAME="VALUE, with commas",...
QHash<QByteArray, QByteArray> attributes(const QByteArray& text)
{
    QHash<QByteArray, QByteArray> found;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf('=', i);
        if (equals < 0)
            break;
        const QByteArray name = text.mid(i, equals - i).trimmed();
        qsizetype end = equals + 1;
        QByteArray value;
        if (end < text.size() && text[end] == '"') {
            const qsizetype close = text.indexOf('"', end + 1);
            if (close < 0)
                break;  // an unterminated quote: nothing after it is trusted
            value = text.mid(end + 1, close - end - 1);
            end = close + 1;
        } else {
            const qsizetype comma = text.indexOf(',', end);
            const qsizetype stop = comma < 0 ? text.size() : comma;
            value = text.mid(end, stop - end).trimmed();
            end = stop;
        }
        found.insert(name, value);
        const qsizetype comma = text.indexOf(',', end);
        i = comma < 0 ? text.size() : comma + 1;
    }
    return found;
}

std::optional<QByteArray> parseIv(const QByteArray& text)
{
    if (!text.startsWith("0x") && !text.startsWith("0X"))
        return std::nullopt;
    const QByteArray hex = text.mid(2);
    if (hex.size() != 32)
        return std::nullopt;
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(hex);
}

HlsPlaylist invalid(const QString& why)
{
    HlsPlaylist playlist;
    playlist.error = why;
    return playlist;
}

}  // namespace

double HlsPlaylist::totalDuration() const
{
    double total = 0;
    for (const HlsSegment& segment : segments)
        total += segment.duration;
    return total;
}

HlsPlaylist parseHlsPlaylist(const QByteArray& text, const QUrl& base)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();  // also the \r of CRLF lines
    // A byte-order mark is allowed before the first tag.
    if (!lines.isEmpty() && lines.first().startsWith("\xEF\xBB\xBF"))
        lines.first().remove(0, 3);
    if (lines.isEmpty() || lines.first() != "#EXTM3U")
        return invalid(QStringLiteral("not an M3U playlist"));

    HlsPlaylist playlist;
    bool media = false;
    bool master = false;
    qint64 sequence = 0;
    double pendingDuration = -1;
    bool pendingDiscontinuity = false;
    // EXT-X-BYTERANGE before the next address: its length (< 0: none) and
    // offset (< 0: after the last range).
    qint64 pendingLength = -1;
    qint64 pendingOffset = -1;
    std::optional<HlsVariant> pendingVariant;
    HlsKey key;
    // An EXT-X-BYTERANGE without an offset continues where the last range of
    // the same address ended.
    QUrl lastRangeUrl;
    qint64 lastRangeEnd = 0;

    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            if (line.startsWith("#EXTINF:")) {
                media = true;
                bool ok = false;
                const QByteArray value = line.mid(8).split(',').first().trimmed();
                pendingDuration = value.toDouble(&ok);
                if (!ok || !std::isfinite(pendingDuration) || pendingDuration < 0)
                    return invalid(QStringLiteral("line %1: a bad segment duration").arg(n + 1));
            } else if (line.startsWith("#EXT-X-TARGETDURATION:")) {
                media = true;
                playlist.targetDuration = line.mid(22).toDouble();
            } else if (line.startsWith("#EXT-X-MEDIA-SEQUENCE:")) {
                bool ok = false;
                sequence = line.mid(22).toLongLong(&ok);
                if (!ok || sequence < 0)
                    return invalid(QStringLiteral("line %1: a bad media sequence").arg(n + 1));
            } else if (line == "#EXT-X-ENDLIST") {
                playlist.endList = true;
            } else if (line == "#EXT-X-DISCONTINUITY") {
                pendingDiscontinuity = true;
            } else if (line.startsWith("#EXT-X-MAP:")) {
                playlist.hasInitSection = true;
            } else if (line.startsWith("#EXT-X-BYTERANGE:")) {
                const QList<QByteArray> parts = line.mid(17).split('@');
                bool ok = false;
                const qint64 length = parts[0].toLongLong(&ok);
                if (!ok || length <= 0 || parts.size() > 2)
                    return invalid(QStringLiteral("line %1: a bad byte range").arg(n + 1));
                qint64 offset = -1;
                if (parts.size() == 2) {
                    offset = parts[1].toLongLong(&ok);
                    if (!ok || offset < 0)
                        return invalid(QStringLiteral("line %1: a bad byte range").arg(n + 1));
                }
                pendingLength = length;
                pendingOffset = offset;
            } else if (line.startsWith("#EXT-X-KEY:")) {
                const auto attrs = attributes(line.mid(11));
                HlsKey next;
                next.methodName = QString::fromUtf8(attrs.value("METHOD"));
                if (next.methodName == u"NONE") {
                    next.method = HlsKey::Method::None;
                } else if (next.methodName == u"AES-128") {
                    next.method = HlsKey::Method::Aes128;
                    next.url = base.resolved(QUrl(QString::fromUtf8(attrs.value("URI")), QUrl::StrictMode));
                    if (!attrs.contains("URI") || !fetchable(next.url))
                        return invalid(QStringLiteral("line %1: a key without an http(s) address").arg(n + 1));
                    if (attrs.contains("IV")) {
                        next.iv = parseIv(attrs.value("IV"));
                        if (!next.iv)
                            return invalid(QStringLiteral("line %1: a bad initialisation vector").arg(n + 1));
                    }
                } else {
                    next.method = HlsKey::Method::Other;
                }
                key = next;
            } else if (line.startsWith("#EXT-X-STREAM-INF:")) {
                master = true;
                const auto attrs = attributes(line.mid(18));
                HlsVariant variant;
                variant.bandwidth = attrs.value("BANDWIDTH").toLongLong();
                variant.averageBandwidth = attrs.value("AVERAGE-BANDWIDTH").toLongLong();
                variant.codecs = attrs.value("CODECS");
                const QList<QByteArray> size = attrs.value("RESOLUTION").split('x');
                if (size.size() == 2) {
                    variant.width = size[0].toInt();
                    variant.height = size[1].toInt();
                }
                pendingVariant = variant;
            }
            continue;  // other tags and comments
        }

        // An address line.
        const QUrl url = base.resolved(QUrl(QString::fromUtf8(line), QUrl::StrictMode));
        if (pendingVariant) {
            if (!fetchable(url))
                return invalid(QStringLiteral("line %1: not an http(s) address").arg(n + 1));
            pendingVariant->url = url;
            const auto original = std::find_if(playlist.variants.begin(), playlist.variants.end(),
                                               [&](const HlsVariant& v) { return isCopyOf(*pendingVariant, v); });
            if (original != playlist.variants.end())
                original->copies.append(url);
            else
                playlist.variants.append(*pendingVariant);
            pendingVariant.reset();
            continue;
        }
        if (pendingDuration < 0)
            return invalid(QStringLiteral("line %1: an address without #EXTINF").arg(n + 1));
        if (!fetchable(url))
            return invalid(QStringLiteral("line %1: not an http(s) address").arg(n + 1));
        // Numbers past 64 bits name no segment of any real stream.
        if (sequence > std::numeric_limits<qint64>::max() - playlist.segments.size())
            return invalid(QStringLiteral("line %1: a bad media sequence").arg(n + 1));
        HlsSegment segment;
        segment.url = url;
        segment.uriLine = line;
        segment.duration = pendingDuration;
        segment.sequence = sequence + playlist.segments.size();
        segment.discontinuity = pendingDiscontinuity;
        segment.key = key;
        if (pendingLength > 0) {
            segment.rangeLength = pendingLength;
            if (pendingOffset >= 0)
                segment.rangeOffset = pendingOffset;
            else if (url == lastRangeUrl)
                segment.rangeOffset = lastRangeEnd;
            else
                return invalid(QStringLiteral("line %1: a byte range without its offset").arg(n + 1));
            if (segment.rangeOffset > std::numeric_limits<qint64>::max() - segment.rangeLength)
                return invalid(QStringLiteral("line %1: a bad byte range").arg(n + 1));
            lastRangeUrl = url;
            lastRangeEnd = segment.rangeOffset + segment.rangeLength;
        }
        playlist.segments.append(segment);
        pendingDuration = -1;
        pendingDiscontinuity = false;
        pendingLength = pendingOffset = -1;
    }

    if (master && media)
        return invalid(QStringLiteral("both variants and segments"));
    if (master) {
        if (playlist.variants.isEmpty())
            return invalid(QStringLiteral("a master playlist without variants"));
        playlist.kind = HlsPlaylist::Kind::Master;
        return playlist;
    }
    if (playlist.segments.isEmpty() && !playlist.endList && !media)
        return invalid(QStringLiteral("neither variants nor segments"));
    playlist.kind = HlsPlaylist::Kind::Media;
    return playlist;
}

const HlsVariant& bestVariant(const QList<HlsVariant>& variants)
{
    return *std::max_element(variants.begin(), variants.end(), [](const HlsVariant& a, const HlsVariant& b) {
        return std::make_tuple(a.bandwidth, qint64(a.width) * a.height) <
               std::make_tuple(b.bandwidth, qint64(b.width) * b.height);
    });
}

const HlsVariant& chooseVariant(const QList<HlsVariant>& variants, int maxHeight)
{
    if (maxHeight <= 0)
        return bestVariant(variants);
    const auto byBandwidth = [](const HlsVariant& a, const HlsVariant& b) { return a.bandwidth < b.bandwidth; };
    const bool anySized = std::any_of(variants.begin(), variants.end(), [](const HlsVariant& v) { return v.height > 0; });
    if (!anySized)
        return *std::min_element(variants.begin(), variants.end(), byBandwidth);

    const HlsVariant* fitting = nullptr;
    const HlsVariant* shortest = nullptr;
    for (const HlsVariant& variant : variants) {
        if (variant.height <= 0)
            continue;
        const auto size = std::make_tuple(variant.height, variant.bandwidth);
        if (variant.height <= maxHeight &&
            (!fitting || size > std::make_tuple(fitting->height, fitting->bandwidth)))
            fitting = &variant;
        if (!shortest || size < std::make_tuple(shortest->height, shortest->bandwidth))
            shortest = &variant;
    }
    return fitting ? *fitting : *shortest;
}

QString segmentDownloadObstacle(const HlsPlaylist& playlist)
{
    if (!playlist.endList)
        return QStringLiteral("a live stream (no #EXT-X-ENDLIST)");
    if (playlist.hasInitSection)
        return QStringLiteral("fragmented MP4 (#EXT-X-MAP)");
    if (playlist.segments.isEmpty())
        return QStringLiteral("no segments");
    for (const HlsSegment& segment : playlist.segments)
        if (segment.key.method == HlsKey::Method::Other)
            return QStringLiteral("the key method ") + segment.key.methodName;
    return {};
}

bool isCopyOf(const HlsVariant& copy, const HlsVariant& variant)
{
    const bool described = variant.height > 0 || !variant.codecs.isEmpty();
    if (described || copy.height > 0 || !copy.codecs.isEmpty()) {
        // In doubles: the attribute is outside input, and its difference may not fit.
        const double a = double(copy.bandwidth);
        const double b = double(variant.bandwidth);
        return copy.width == variant.width && copy.height == variant.height && copy.codecs == variant.codecs &&
               std::abs(a - b) <= 0.1 * std::max(a, b);
    }
    return copy.url.host() != variant.url.host() && copy.url.path() == variant.url.path();
}

QByteArray segmentListDigest(const HlsPlaylist& playlist)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const HlsSegment& segment : playlist.segments) {
        // The path only: a signed address's query changes from one fetch of
        // the playlist to the next, and a reserve copy's host differs.
        hash.addData(segment.url.path(QUrl::FullyEncoded).toUtf8());
        hash.addData(QByteArray(' ' + QByteArray::number(segment.sequence) + ' ' + QByteArray::number(segment.duration, 'g', 9) +
                     ' ' + QByteArray::number(segment.rangeOffset) + '@' + QByteArray::number(segment.rangeLength) +
                     '\n'));
    }
    return hash.result().toHex();
}

QByteArray segmentIv(const HlsSegment& segment)
{
    if (segment.key.iv)
        return *segment.key.iv;
    QByteArray iv(16, '\0');
    qToBigEndian(static_cast<quint64>(segment.sequence), iv.data() + 8);
    return iv;
}

QByteArray localPlaylist(const HlsPlaylist& playlist, const QList<QString>& fileNames)
{
    double longest = 1;
    for (const HlsSegment& segment : playlist.segments)
        longest = std::max(longest, segment.duration);
    // Written from the double: a length past 64 bits is no integer to cast to.
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-TARGETDURATION:" +
                      QByteArray::number(std::ceil(longest), 'f', 0) + "\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (qsizetype i = 0; i < playlist.segments.size() && i < fileNames.size(); ++i) {
        if (playlist.segments[i].discontinuity)
            text += "#EXT-X-DISCONTINUITY\n";
        text += "#EXTINF:" + QByteArray::number(playlist.segments[i].duration, 'f', 6) + ",\n" +
                fileNames[i].toUtf8() + '\n';
    }
    text += "#EXT-X-ENDLIST\n";
    return text;
}
