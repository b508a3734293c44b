#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct TAppSettings;

// Today's video links of the service and its JSON API. A video page link
// (video/ID/, video/private/ID/?p=TOKEN, live/video/ID/, play/embed/ID, embed/ID)
// names a 32-character id; the stream options at API/play/options/ID/ list the
// HLS master playlist, the video information at API/video/ID/ the title and
// length.

struct RutubeVideoLink {
    QString id;     // 32 characters [0-9a-z]
    QString query;  // the link's query, encoded as it stood, without '?'; may be empty
};

// The id and query of a video page link; nothing when the link names no id.
std::optional<RutubeVideoLink> parseRutubeVideoLink(const QString& link);

// API + "play/options/ID/?format=json", then every query parameter of the link
// (that is how a private video's token "p" reaches the service).
QString rutubeOptionsUrl(const QString& apiPrefix, const RutubeVideoLink& link);
// API + "video/ID/?format=json".
QString rutubeVideoInfoUrl(const QString& apiPrefix, const RutubeVideoLink& link);

// The HLS playlist of a stream-options answer: the http(s) address among the
// values of "video_balancer" whose path ends in ".m3u8", else the first
// "live_streams.hls[].url" of a broadcast. Empty for anything else: no JSON, an
// error object, no playlist, or an address of another scheme (it ends up on
// ffmpeg's command line, which must not be pointed at local files).
QString hlsPlaylistFromOptions(const QByteArray& json);

struct RutubeVideoInfo {
    QString title;
    double durationSeconds = 0;  // 0 when unknown
};

// The title and length of a video-information answer; nothing when it is not a
// JSON object.
std::optional<RutubeVideoInfo> videoInfoFromJson(const QByteArray& json);

// Fetches with the descriptor's fetch (Get_page: user agent, proxy and time-outs
// of `settings`), blocking; the download engine asks through LinkResolver.
QString Fetch_hls_playlist(const RutubeVideoLink& link, const TAppSettings& settings);
