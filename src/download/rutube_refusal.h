#pragma once

#include "core/messages.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Why the service will not give a video, as its answers say it. Asked with
// no_404=true, the stream options answer a refusal with HTTP 244 and
// {"detail": {"name": ..., "type": ...}}; 403, 404 and 410 carry a "detail"
// too. A video answer (and a list's entry, which has the same fields) says
// whether the video is paid, for subscribers, DRM-protected or not published
// yet; an options answer may say it has no video at all ("has_video": false).

enum class RefusalKind {
    NoSuchVideo,      // action_reason "default_does_not_exists_video", or 404/410
    NoVideo,          // "has_video": false
    Blocked,          // "blocking_rule": blocked in the user's region
    SubscribersOnly,  // "common_subscription", or subscription product codes
    Paid,             // "is_paid"
    Protected,        // a "drm_token": the stream is encrypted for a player
    NotPublishedYet,  // "future_publication" still ahead
    Refused,          // any other refusal the service gives
};

struct VideoRefusal {
    RefusalKind kind = RefusalKind::Refused;
    // The service's own words when it gives some (a detail's description or
    // title, or the detail itself when it is a text); may be empty.
    QString serviceText;
    // NotPublishedYet: when the video comes out (UTC); invalid when unknown.
    QDateTime publication;

    bool operator==(const VideoRefusal&) const = default;
};

// The refusal in a stream-options answer with its HTTP status; nothing when the
// answer refuses nothing (it may still name no stream: that is no reason).
std::optional<VideoRefusal> refusalFromOptions(long httpStatus, const QByteArray& body);

// The refusal a video answer's fields (or a list entry's) give; nothing for a
// video that can be had. `now` decides whether a publication is still ahead.
std::optional<VideoRefusal> refusalFromVideo(const QJsonObject& video, const QDateTime& now);
std::optional<VideoRefusal> refusalFromVideoAnswer(long httpStatus, const QByteArray& body, const QDateTime& now);

// The log line that says why: its message and arguments.
struct RefusalLine {
    Msg id = Msg::RefusalOther;
    QStringList arguments;

    bool operator==(const RefusalLine&) const = default;
};
RefusalLine refusalLine(const VideoRefusal& refusal);
