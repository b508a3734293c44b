#include "download/track_descriptor.h"

#include "naming/file_names.h"

#include <QByteArrayView>

#include <algorithm>

namespace {

constexpr QByteArrayView kOpener("CDATA[");
constexpr QByteArrayView kCloser("]]");
constexpr QByteArrayView kHttp("http://");
constexpr QByteArrayView kRtmp("rtmp://");

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

QString descriptorUrl(const QString& descriptorHost, const QString& trackId)
{
    return QStringLiteral("http://") + descriptorHost + QLatin1Char('/') + trackId + QStringLiteral(".xml");
}

TrackDescriptor parseTrackDescriptor(const QByteArray& body)
{
    TrackDescriptor result;
    if (body.isEmpty())
        return result;
    const QString rule = Repeat_string(QStringLiteral("-"), 40);
    // The copy in the log is cut: a descriptor of megabytes is no descriptor,
    // and the whole of it filled the log pane for many seconds.
    QString copy = QString::fromUtf8(body.left(kDebugCopyBytes));
    if (body.size() > kDebugCopyBytes)
        copy += QStringLiteral("\r\n[... cut at %1 of %2 bytes]").arg(kDebugCopyBytes).arg(body.size());
    result.debugEntries
        << QStringLiteral("DEBUG: Parse_xml() source code was successfully loaded, size: %1b").arg(body.size())
        << rule + QStringLiteral("\r\n") + copy + QStringLiteral("\r\n") + rule;

    // Mended: the address ends at the first "]]" after its opener and is trimmed.
    // Taken greedily to the last "]]" of the text, it ran on into any later CDATA
    // section and kept the line breaks around it, and no tool fetches that.
    // One pass, so that a body of megabytes full of openers stays linear: the
    // openers that share one closer reuse it and its trimmed end.
    qsizetype close = -1;
    qsizetype closeTrimmed = -1;
    qsizetype foundStart = -1;
    qsizetype foundEnd = -1;
    // Some text must stand before the opener (in a descriptor, at least "<![").
    for (qsizetype at = body.indexOf(kOpener, 1); at >= 0; at = body.indexOf(kOpener, at + 1)) {
        const qsizetype text = at + kOpener.size();
        if (close < text) {
            close = body.indexOf(kCloser, text);
            if (close < 0)
                break;  // no section from here on is closed
            closeTrimmed = close;
            while (closeTrimmed > text && isBlank(body.at(closeTrimmed - 1)))
                --closeTrimmed;
        }
        // A body that ends right at the closer is cut off.
        if (close + kCloser.size() >= body.size())
            break;
        qsizetype start = text;
        while (start < close && isBlank(body.at(start)))
            ++start;
        const qsizetype end = std::max(start, closeTrimmed);
        const QByteArrayView address(body.constData() + start, end - start);
        if (address.size() > kHttp.size() && (address.startsWith(kHttp) || address.startsWith(kRtmp))) {
            foundStart = start;
            foundEnd = end;
        }
    }
    if (foundStart < 0)
        return result;
    const QByteArrayView address(body.constData() + foundStart, foundEnd - foundStart);
    result.scheme = address.startsWith(kHttp) ? StreamScheme::Http : StreamScheme::Rtmp;
    result.address = QString::fromUtf8(address);
    return result;
}
