#pragma once

#include "download/latest_job.h"
#include "download/rutube_api.h"
#include "download/rutube_refusal.h"
#include "download/subtitle_files.h"
#include "download/track_descriptor.h"
#include "download/video_tags.h"
#include "settings/app_settings.h"

#include <QList>
#include <QObject>

// How the service answered a question about a link.
enum class ResolutionEnd {
    Found,     // it named a stream
    NotFound,  // it answered, or the connection failed, without one
    TimedOut,  // it did not answer within the time-out (or the fetch's deadline)
};

struct DescriptorResolution {
    ResolutionEnd end = ResolutionEnd::NotFound;
    TrackDescriptor descriptor;
};

struct VideoResolution {
    ResolutionEnd end = ResolutionEnd::NotFound;
    QString playlist;            // the HLS master playlist; empty unless Found
    double durationSeconds = 0;  // 0: unknown
    // The video's own 32-character id as the service named it; empty when it
    // named none (then the link's id is the video's, unless the link's id is
    // numeric: such a link is not Found without one).
    QString effectiveId;
    // With `save subtitles` on, every caption the answer named, fetched.
    QList<FetchedSubtitle> subtitles;
    // With `write metadata` on: what the file says about the video, and its
    // thumbnail when one was named and fetched as a JPEG or PNG picture.
    VideoTags tags;
    VideoCover cover;
    // A thumbnail named but not fetched as a picture: its address (no query)
    // and why (English); empty otherwise.
    QString coverAddress;
    QString coverFailure;
    // Why the service does not give the video, when its answer says; the
    // resolution is then NotFound.
    std::optional<VideoRefusal> refusal = std::nullopt;
};

// Asks the service where a link's stream is, on a thread of its own, so that
// the thread that asks (the window's) goes on answering while the service
// takes its time: the track descriptor of a track link, the JSON API of a video
// link. One resolution at a time: a new one, or cancel(), abandons the one
// before, whose result is then never reported. An abandoned fetch ends within
// about a second.
class LinkResolver final : public QObject {
    Q_OBJECT

public:
    explicit LinkResolver(QObject* parent = nullptr);
    // Abandons what runs and waits for its thread (about a second at most).
    ~LinkResolver() override;

    // The settings are copied: the fetch uses them as they are now.
    void resolveDescriptor(const QString& url, const TAppSettings& settings);
    void resolveVideo(const RutubeVideoLink& link, const TAppSettings& settings);
    // Abandons the current resolution; true when one was running.
    bool cancel();
    bool isResolving() const { return m_jobs.isRunning(); }

Q_SIGNALS:
    void descriptorResolved(const DescriptorResolution& result);
    void videoResolved(const VideoResolution& result);

private:
    LatestJob m_jobs;
};
