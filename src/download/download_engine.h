#pragma once

#include "core/messages.h"
#include "download/download_outcome.h"
#include "download/download_request.h"
#include "download/end_reports.h"
#include "download/line_splitter.h"
#include "download/rutube_api.h"
#include "download/rutube_refusal.h"
#include "download/tool_output.h"
#include "download/video_tags.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class FfmpegProgressParser;
class HlsDownloader;
class LinkPatternTable;
class LinkResolver;
class PartialFile;
class ProcessRunner;
struct GracefulStop;
struct ToolCommand;
struct DescriptorResolution;
struct VideoResolution;
struct FetchedSubtitle;

// Downloads one stream at a time, without a window: asks the service where a
// link's stream is (LinkResolver), runs wget, rtmpdump or ffmpeg (ProcessRunner)
// or fetches HLS segments itself (HlsDownloader), reads their progress and
// decides how a run ended. It reports through signals: log lines as message ids
// with their arguments (the language is chosen where they are shown), progress,
// and the end of each run. The window and the command-line download are two
// views of it.
//
// A run uses the settings its request (or tool start) carries, never the
// program's record: what changes meanwhile changes the next run only. Its
// methods live in files by what they do: requests and naming here, one file
// per tool, the service's answers in download_engine_resolve.cpp.
class DownloadEngine final : public QObject {
    Q_OBJECT

public:
    enum class State {
        Idle,
        Resolving,    // the service is asked where the stream is
        Downloading,  // a tool or the segment fetcher runs
        Stopping,     // stopped; the tool's end has not been reported yet
    };

    // How a request ended at once.
    enum class RequestEnd {
        UnknownLink,  // of no kind of the pattern table: logged, nothing changed
        NotStarted,   // an error was logged; nothing runs
        ToolStarted,  // a tool runs; finished() reports its end
        Resolving,    // the service is asked where the stream is; a tool starts
                      // afterwards, or resolutionEnded(false) says why not
        Busy,         // a run is under way on this engine: it goes on untouched;
                      // the link that was not taken is logged
    };

    explicit DownloadEngine(QObject* parent = nullptr);
    ~DownloadEngine() override;

    // A download as the user asks for it (download_request.h). A name without
    // a folder, or a relative folder, is taken below the request's default
    // folder; a link's own name (its id) is used when none is given; an
    // existing file is never overwritten. folderChosen() names the folder
    // before the name is settled. targetChosen() names the file before
    // anything runs; for a numeric embed link without a typed name only once
    // the service has named the video (saved as "<its id>.mp4"). Callers make
    // sure nothing runs.
    RequestEnd request(const DownloadRequest& request);
    // How the last request or resume ended at once, seen from what runs now.
    RequestEnd requestState() const;
    // Downloads the request's link again into its `saveName`, a file an
    // earlier run began: wget goes on from where the file ends (-c); the other
    // tools start it over (the segment downloader keeps the segments it
    // saved). targetChosen() names it. UnknownLink when the link is of no kind.
    RequestEnd resume(const DownloadRequest& request);

    // The folder a tool setting without a folder is looked up in.
    void setProgramDir(const QString& dir) { m_programDir = dir; }

    // How the start of a tool went.
    enum class ToolStart {
        Started,       // it runs; finished() reports its end
        Refused,       // the reason was logged; refused() follows
        NotRtmp,       // downloadRtmp: `link` does not match the RTMP expression; nothing logged
        HandedToWget,  // downloadRtmp behind an HTTP proxy, which rtmpdump's HTTP
                       // tunnelling does not speak: wget fetches the stream over HTTP
    };

    // Start wget / rtmpdump for a stream address, as a run with `settings`.
    // downloadRtmp takes the pattern table's RTMP expression; an invalid one
    // throws AppError.
    ToolStart downloadHttp(const QString& link, const QString& target, const TAppSettings& settings);
    ToolStart downloadRtmp(const QString& link, const QString& target, const QString& rtmpExpression,
                           const TAppSettings& settings);
    // Saves `playlist` into target's .mp4: a video on demand segment by segment,
    // a live stream through ffmpeg; of a master playlist, the variant the
    // "video quality" setting asks for. `durationSeconds` (0: unknown) scales the gauge.
    // `tags` and `cover` go into the MP4 the segments are joined into.
    ToolStart downloadHls(const QString& playlist, const QString& target, double durationSeconds,
                          const TAppSettings& settings, const VideoTags& tags = {}, const VideoCover& cover = {});

    // Asks for the track descriptor at `url`, then downloads the stream it names
    // into `target`; resolutionEnded() follows, unless stop() came first.
    void resolveDescriptor(const QString& url, const QString& target, const QString& rtmpExpression,
                           const TAppSettings& settings);
    // Asks the service's API for a video's HLS stream and length, then
    // downloads it into target's .mp4.
    void resolveVideo(const RutubeVideoLink& link, const QString& target, const TAppSettings& settings);

    // The next stop's partial is removed once the run has ended: the user
    // removed the download, not only stopped it.
    void discardWhenStopped();
    // Removes the partial that an ended download of `link` left for `file`,
    // when no run uses it. False when there is none.
    static bool discardPartial(const QString& link, const QString& file);

    // Ends what runs: a resolution at once ("[*] Operation was canceled."), a
    // tool without waiting (its end is reported later). False when the tool
    // could not be stopped.
    bool stop();

    State state() const;
    bool busy() const { return state() == State::Resolving || state() == State::Downloading; }
    // The tool of the current (or last) run.
    DownloadTool tool() const { return m_tool; }
    // How the last run ended, as it was logged.
    DownloadOutcome lastOutcome() const { return m_lastOutcome; }

    // A line of the running tool's output; an end report of the runner. Fed by
    // the process runner, open for tests.
    void toolLine(const QString& line, OutputType type);
    void toolEnded(int exitCode);

    ProcessRunner* runner() const { return m_runner; }
    HlsDownloader* segmentDownloader() const { return m_hls; }
    LinkResolver* resolver() const { return m_resolver; }

Q_SIGNALS:
    // A line for the log: the catalogue's text with `arguments` filled in.
    void message(Msg id, const QStringList& arguments);
    // A line for the log as it stands (a tool's output, a descriptor in debug mode).
    void text(const QString& line);
    // A diagnostic line, English only, for debug mode.
    void debug(const QString& line);
    // A tool started, or the segment fetcher: the run is under way.
    // `durationSeconds`: the stream's length when known (HLS), else 0.
    void running(double durationSeconds);
    void progress(const ProgressUpdate& update);
    // A run ended; its outcome was logged. Reports of a run that was stopped
    // and followed by another never come.
    void finished(DownloadOutcome outcome, int exitCode);
    // A request ended before a tool ran (the reason logged).
    void refused();
    // The folder a request saves into, absolute: it becomes the first of the
    // recent folders.
    void folderChosen(const QString& folder);
    // The file a request writes, before anything runs.
    void targetChosen(const QString& file);
    // A resolution ended: true when a tool was started for it.
    void resolutionEnded(bool toolStarted);
    // The tool could not be started; the command line.
    void toolStartFailed(const QString& commandLine);

private:
    struct PublishFailed {};
    // Routes a request's link to the tool or the resolution its kind needs,
    // for the file `target`. Refusals are logged (refused() follows).
    void dispatch(const ParsedLink& link, const QString& target);
    // The settings of the run that starts now.
    void takeSettings(const TAppSettings& settings);
    void say(Msg id, const QStringList& arguments = {});
    // Reserves the partial of `wanted` (or of a free "(N)" name) for `link`
    // as m_partial; false with `error` set when it cannot be made.
    bool reservePartial(const QString& wanted, const QString& link, QString* error);
    // True, with the link logged as not taken, while a run is under way.
    bool busyWith(const ParsedLink& link);
    // The same for a request: the final name, or empty with the error logged
    // and refused() emitted.
    QString reserve(const QString& wanted, const QString& link);
    // The reserved partial of `finalPath`; reserved now when the run was
    // started without a request. Throws AppError when it cannot be made.
    const PartialFile& partialFor(const QString& finalPath, const QString& link);
    // The run ended: a complete one is published (PublishFailed when it
    // cannot be), the others keep (or, removed by the user, lose) their partial.
    void endPartial(bool complete);
    void refuse(Msg id, const QStringList& arguments = {});
    ToolStart downloadHlsWithFfmpeg(const QString& playlist, const QString& target, double durationSeconds,
                              double targetDuration, qint64 bitsPerSecond);
    void markRunning(DownloadTool tool, double durationSeconds);
    void descriptorResolved(const DescriptorResolution& result);
    void videoResolved(const VideoResolution& result);
    void resolutionFailed(bool timedOut);
    void resolutionRefused(const VideoRefusal& refusal);
    void hlsEnded(int exitCode);
    void handOver(const QString& reason, const QString& playlist, double targetDuration, qint64 bitsPerSecond);
    void startTool(const ToolCommand& command, const GracefulStop& graceful);
    void runEnded(int exitCode);

    ProcessRunner* m_runner = nullptr;
    HlsDownloader* m_hls = nullptr;
    LinkResolver* m_resolver = nullptr;
    QString m_programDir;
    // The settings of the run under way (or the last one).
    TAppSettings m_settings;

    DownloadTool m_tool = DownloadTool::Wget;
    // A tool (or the segment fetcher) was started and its end not yet reported.
    bool m_toolRunning = false;
    DownloadOutcome m_lastOutcome = DownloadOutcome::Failed;
    bool m_hlsRunning = false;
    // The end reports of the runner and of the segment downloader that belong
    // to the run under way; a stopped run's late report is dropped.
    EndReports m_runnerEnds;
    EndReports m_hlsEnds;

    std::shared_ptr<ToolOutputParser> m_toolOutput;
    std::shared_ptr<FfmpegProgressParser> m_ffmpegOutput;
    RtmpdumpPosition m_rtmpdumpPosition;

    // The request being resolved, and an HLS run's, for a hand-over to ffmpeg.
    QString m_target;
    // A numeric video link without a typed name: the folder its file goes to
    // once the service has named the video (m_target stays empty till then).
    QString m_targetFolder;
    QString m_rtmpExpression;
    // The run's partial file or folder, reserved while it runs.
    std::unique_ptr<PartialFile> m_partial;
    bool m_discardWhenStopped = false;
    QString m_link;  // the request's link, as the partial records it
    QString m_hlsTarget;
    double m_hlsDuration = 0;
};
