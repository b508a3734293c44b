#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The service's track descriptor: a small XML document at
// http://DESCRIPTOR-HOST/ID.xml whose one CDATA section holds the address of the
// track's media stream, HTTP (for wget) or RTMP (for rtmpdump). The text is
// searched, not parsed as XML.

enum class StreamScheme { None, Http, Rtmp };

struct TrackDescriptor {
    StreamScheme scheme = StreamScheme::None;
    // "http://..." or "rtmp://...", trimmed; empty when the descriptor names none.
    QString address;
    // Log entries for debug mode, as they stand in the log: the size line and
    // the body between two rules. Empty when nothing was fetched.
    QStringList debugEntries;
};

// How much of a descriptor the debug entries show.
inline constexpr qsizetype kDebugCopyBytes = 64 * 1024;

// "http://" + host + "/" + id + ".xml".
QString descriptorUrl(const QString& descriptorHost, const QString& trackId);

// The stream address in `body`: the last CDATA section whose text, trimmed of
// blanks and line breaks, begins "http://" or "rtmp://" (lower case) followed by
// at least one character. A section runs from its "CDATA[" to the first "]]"
// after it, and something must follow the "]]" (a body cut off right there is
// incomplete). Entities are not decoded.
TrackDescriptor parseTrackDescriptor(const QByteArray& body);
