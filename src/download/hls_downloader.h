#pragma once

#include "core/messages.h"
#include "download/segment_fetcher.h"
#include "download/tool_output.h"
#include "download/video_tags.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

class ProcessRunner;
struct TAppSettings;

// What one HLS download needs.
struct HlsJob {
    QString playlist;    // master or media playlist, http:// or https://
    // The partial folder, reserved by the caller: segments are kept there and
    // joined into partialFolderOutput(folder).
    QString folder;
    QString ffmpegPath;  // already resolved (tool_path.h), for the join
    double durationSeconds = 0;  // the service's length; 0: the playlist's
    // The "video quality" setting: of a master playlist's variants, 0 the
    // best, else the tallest no taller than this (chooseVariant).
    int maxHeight = 0;
    FetchOptions fetch;
    // Written into the MP4 by the join; empty tags and no cover bytes: a bare file.
    VideoTags tags;
    VideoCover cover;
};

// The fetch options from the settings: proxy (Proxy_string), its user name and
// password, user agent, the service's referrer, time-out, tries, connections,
// and the speed limit, one total for all connections (speed_limit.h).
FetchOptions hlsFetchOptions(const TAppSettings& settings);

// Saves a video-on-demand HLS stream: fetches the playlist, then its segments
// over several connections (SegmentFetcher, on a worker thread) into the
// job's partial folder, decrypting AES-128 segments, and joins them with
// ffmpeg into an MP4 inside it (partialFolderOutput). The folder's manifest
// names the segment list it belongs to: the next download of the same stream
// into the same folder fetches only the segments still missing; a different
// stream starts over. Once the MP4 is written only it is left in the folder.
// The join writes the job's tags and attaches its cover; a join that fails with
// the cover is done again without it (one warning line), so that a picture
// ffmpeg cannot take never costs the video.
//
// Of a master playlist's variants the one job.maxHeight asks for is saved, and
// named in the log. A live playlist (no end list) or one the fetcher cannot
// save is handed back through handOver() for ffmpeg to download as it stands:
// the chosen variant's playlist, so that ffmpeg saves the same picture.
//
// Every start is answered by exactly one finished() or handOver(). All signals
// come on the thread that owns the object; stop() never blocks.
class HlsDownloader final : public QObject {
    Q_OBJECT

public:
    explicit HlsDownloader(QObject* parent = nullptr);
    ~HlsDownloader() override;

    void start(const HlsJob& job);
    // Cancels every transfer at once (or stops the join) and keeps the partial
    // folder; finished(ProcessRunner::StoppedExitCode) follows.
    void stop();
    // From start() until stop() or the end.
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // A line for the log: the catalogue's text with `arguments` filled in.
    void logMessage(Msg id, const QStringList& arguments);
    void progress(const ProgressUpdate& update);
    // 0 written; ProcessRunner::StoppedExitCode stopped; anything else failed
    // (the reason was logged before).
    void finished(int exitCode);
    // The playlist is not one the fetcher saves (`reason`); ffmpeg should save
    // `playlist`: the chosen variant's media playlist, or the job's own
    // playlist when it has no variants. `targetDuration`: its longest segment
    // (EXT-X-TARGETDURATION), 0 when it names none. `bitsPerSecond`: the
    // variant's average bandwidth, else its peak; 0 when unknown.
    void handOver(const QString& reason, const QString& playlist, double targetDuration, qint64 bitsPerSecond);
    // ffmpeg could not be started for the join: the command line.
    void toolStartFailed(const QString& commandLine);

private:
    struct Run;
    void work(std::shared_ptr<Run> run);
    void post(const std::shared_ptr<Run>& run, std::function<void()> step);
    void joinWorker();
    void startJoin(const QString& localPlaylist, const QString& coverFile);
    void joinEnded(int exitCode);
    void end(int exitCode);

    HlsJob m_job;
    std::shared_ptr<Run> m_run;
    std::thread m_worker;
    ProcessRunner* m_join = nullptr;
    QString m_joinError;
    QString m_localPlaylist;  // of the join under way
    QString m_coverFile;      // the cover the join under way attaches; empty: none
    bool m_running = false;
    bool m_joining = false;
};
