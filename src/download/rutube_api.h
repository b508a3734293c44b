#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Today's video links of the service and its JSON API. A video page link
// (video/ID/, video/private/ID/?p=TOKEN, live/video/ID/, shorts/ID/,
// play/embed/ID, video/embed/ID, embed/ID) names a 32-character id, an embed
// link also a numeric one. The stream options at API/play/options/ID/ (either
// id) list the HLS master playlist, the video's own 32-character id
// ("effective_video") and its subtitles; the video information at
// API/video/ID/ (the 32-character id only) the title and length.

struct RutubeVideoLink {
    QString id;     // 32 characters [0-9a-z], or the digits of an embed link
    QString query;  // the link's query, encoded as it stood, without '?'; may be empty

    // A numeric embed id: the video's own id comes from the stream options.
    bool numeric() const;
};

// True for a video's own id: 32 characters [0-9a-z].
bool isRutubeVideoId(const QString& id);

// The id and query of a video page link; nothing when the link names no id.
std::optional<RutubeVideoLink> parseRutubeVideoLink(const QString& link);

// API + "play/options/ID/?format=json&no_404=true", then every query parameter of the link
// (that is how a private video's token "p" reaches the service).
QString rutubeOptionsUrl(const QString& apiPrefix, const RutubeVideoLink& link);
// API + "video/ID/?format=json", then every query parameter of the link, as above.
QString rutubeVideoInfoUrl(const QString& apiPrefix, const RutubeVideoLink& link);

// The HLS playlist of a stream-options answer: the http(s) address among the
// values of "video_balancer" whose path ends in ".m3u8", else the first
// "live_streams.hls[].url" of a broadcast. Empty for anything else: no JSON, an
// error object, no playlist, or an address of another scheme (it ends up on
// ffmpeg's command line, which must not be pointed at local files).
QString hlsPlaylistFromOptions(const QByteArray& json);

// A subtitle file the stream options name.
struct RutubeCaption {
    QString code;  // the language ("ru"), as the service gives it
    QString url;   // http(s) only
    QString title; // "langTitle", for the log
};

struct RutubeOptions {
    QString playlist;     // as hlsPlaylistFromOptions
    QString effectiveId;  // "effective_video" when it is a video id, else empty
    QList<RutubeCaption> captions;  // those with an http(s) "file"
};

// A stream-options answer read whole; nothing when it is not a JSON object.
std::optional<RutubeOptions> parseRutubeOptions(const QByteArray& json);

// The link with `effectiveId` in place of its own id (the query stays): the
// video whose information is asked for. The link itself when `effectiveId` is
// empty.
RutubeVideoLink effectiveVideoLink(const RutubeVideoLink& link, const QString& effectiveId);

struct RutubeVideoInfo {
    QString title;
    double durationSeconds = 0;  // 0 when unknown
    // What the saved file says about the video (video_tags.h), as the answer
    // gives it; empty where it names nothing.
    QString author;        // "author.name"
    QString publishedAt;   // "publication_ts", an ISO 8601 time
    QString createdAt;     // "created_ts"
    QString description;
    QString thumbnailUrl;  // "thumbnail_url", http(s) only
};

// The title, length and the rest of a video-information answer; nothing when
// it is not a JSON object.
std::optional<RutubeVideoInfo> videoInfoFromJson(const QByteArray& json);
