#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

struct RutubeVideoInfo;

// What a saved video says about itself: the tags the join writes into the MP4
// and the cover picture attached to it. Every text comes from the service and
// reaches ffmpeg as one argument of its own, never through a shell.

// A description is a few paragraphs; a longer one is cut here, so that the
// file's header and ffmpeg's command stay small.
inline constexpr qsizetype kMaxDescriptionCharacters = 4000;
// A thumbnail is tens of kilobytes; anything larger is not the video's cover.
inline constexpr qsizetype kMaxCoverBytes = 2 * 1024 * 1024;

struct VideoTags {
    QString title;
    QString artist;       // the author's (channel's) name
    QString date;         // the publication date, "YYYY-MM-DD"
    QString description;  // cut at kMaxDescriptionCharacters
    QString pageUrl;      // the video's page on the service

    bool isEmpty() const;
};

// A thumbnail fetched for the cover: a JPEG or PNG picture.
struct VideoCover {
    QByteArray bytes;   // empty: no cover
    QString extension;  // "jpg" or "png" (coverImageExtension)
    QString address;    // where it came from, for the log
};

// The tags of a video-information answer, every text without control
// characters (the description keeps its line breaks) and without surrounding
// blanks. The date is the day of `publication_ts`, else of `created_ts`;
// empty when neither reads as an ISO 8601 time.
VideoTags videoTagsOf(const RutubeVideoInfo& info, const QString& pageUrl);

// `text` without control characters (C0, DEL, C1, and the line and paragraph
// separators); with `keepLineBreaks` a line feed stays.
QString withoutControlCharacters(const QString& text, bool keepLineBreaks = false);

// "YYYY-MM-DD" of an ISO 8601 time ("2023-05-12T10:20:30", with or without a
// zone); empty when `time` is none.
QString isoDay(const QString& time);

// The MP4 keys and values the join writes, in a fixed order: title, artist,
// date, description, comment (the page address). Empty values are left out.
QList<std::pair<QString, QString>> mp4MetadataOf(const VideoTags& tags);

// The picture a thumbnail holds: "jpg" or "png" by its first bytes; empty for
// anything else (an HTML page, an empty answer, another format).
QString coverImageExtension(const QByteArray& bytes);
