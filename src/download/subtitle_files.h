#pragma once

#include "core/messages.h"
#include "download/rutube_api.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TAppSettings;

// The subtitles a video's stream options name, saved beside the video as
// "<video without .mp4>.<language>.<extension of the served file>".

// A subtitle file is a few hundred kilobytes even for a long film; anything
// much larger is not one.
inline constexpr qsizetype kSubtitleCapBytes = 8 * 1024 * 1024;

struct FetchedSubtitle {
    RutubeCaption caption;
    QByteArray body;  // the file as served; empty when it failed
    QString failure;  // why it failed (English: a transfer's detail); empty when fetched
};

// Fetches every caption, one after another, with the fetch of the service's
// API (user agent, proxy and time-outs of `settings`). Blocks; `cancelled` as
// in PageRequest. A caption that is not answered with a 2xx status and a body
// fails; the others are not affected.
QList<FetchedSubtitle> fetchSubtitles(const QList<RutubeCaption>& captions, const TAppSettings& settings,
                                      const std::function<bool()>& cancelled);

// The file a caption is saved in beside `videoFile`: the video's name less
// ".mp4", the language code and the extension of the address's path, each
// made safe for a file name (letters, digits, '-' and '_'; "und" for a code
// that leaves nothing, "txt" for a path without an extension).
QString subtitleFilePath(const QString& videoFile, const QString& code, const QString& url);

struct SavedSubtitle {
    QString path;   // the file written; empty when it failed
    QString error;  // why it could not be written
};

// Writes a fetched caption beside `videoFile`, never over an existing file: a
// taken name gets a number, as a video's does. With `keepExisting` (a download
// that goes on) a caption whose file is there already was saved by the run
// before and is left alone: nothing is written and `path` names that file.
SavedSubtitle saveSubtitle(const QString& videoFile, const FetchedSubtitle& subtitle, bool keepExisting);

// A line for the log about one caption.
struct SubtitleReport {
    Msg id;
    QStringList arguments;
};
// Saves every caption fetched beside `videoFile` (saveSubtitle) and says what
// became of each, in order: saved where, or why not. One that fails fails
// nothing else.
QList<SubtitleReport> saveFetchedSubtitles(const QList<FetchedSubtitle>& subtitles, const QString& videoFile,
                                           bool keepExisting);
