#include "download/download_engine.h"
#include "download/download_request.h"

#include "core/app_error.h"
#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "core/regex_matcher.h"
#include "core/run_state.h"
#include "download/ffmpeg_command.h"
#include "download/hls_downloader.h"
#include "download/link_resolver.h"
#include "download/partial_file.h"
#include "download/partial_folder.h"
#include "download/process_runner.h"
#include "download/rtmpdump_command.h"
#include "download/speed_limit.h"
#include "download/stream_address.h"
#include "download/subtitle_files.h"
#include "download/tool_path.h"
#include "download/track_descriptor.h"
#include "download/wget_command.h"
#include "naming/file_names.h"
#include "naming/proxy_string.h"
#include "settings/app_settings.h"

#include <QDir>
#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace {

const QString& flvExtension()
{
    static const QString extension = QStringLiteral(".flv");
    return extension;
}

// Today's videos are saved through the segment folder; the rest as one file.
PartialKind partialKindOf(const QString& finalPath)
{
    return finalPath.endsWith(QLatin1String(".mp4")) ? PartialKind::Folder : PartialKind::File;
}

// On SIGINT ffmpeg stops reading, writes the MP4's index and exits; a killed
// ffmpeg leaves a file without one, which no player opens. Writing the index
// takes a moment; a tool still there after this is killed all the same.
constexpr GracefulStop kFfmpegStop{SIGINT, 5000};

}  // namespace

DownloadEngine::DownloadEngine(QObject* parent)
    : QObject(parent),
      m_runner(new ProcessRunner(this)),
      m_hls(new HlsDownloader(this)),
      m_resolver(new LinkResolver(this)),
      m_runnerEnds(ProcessRunner::StoppedExitCode),
      m_hlsEnds(ProcessRunner::StoppedExitCode)
{
    m_runner->setObjectName(QStringLiteral("doscom"));
    m_hls->setObjectName(QStringLiteral("hls_fetch"));
    m_resolver->setObjectName(QStringLiteral("resolver"));

    connect(m_runner, &ProcessRunner::newLine, this, &DownloadEngine::toolLine);
    connect(m_runner, &ProcessRunner::terminated, this, [this](int exitCode) {
        if (m_runnerEnds.belongsToCurrentRun(exitCode))
            runEnded(exitCode);
    });
    connect(m_runner, &ProcessRunner::startFailed, this, &DownloadEngine::toolStartFailed);

    connect(m_hls, &HlsDownloader::logMessage, this, &DownloadEngine::message);
    connect(m_hls, &HlsDownloader::progress, this, &DownloadEngine::progress);
    connect(m_hls, &HlsDownloader::finished, this, &DownloadEngine::hlsEnded);
    connect(m_hls, &HlsDownloader::toolStartFailed, this, &DownloadEngine::toolStartFailed);
    connect(m_hls, &HlsDownloader::handOver, this, &DownloadEngine::handOver);

    connect(m_resolver, &LinkResolver::descriptorResolved, this, &DownloadEngine::descriptorResolved);
    connect(m_resolver, &LinkResolver::videoResolved, this, &DownloadEngine::videoResolved);
}

DownloadEngine::~DownloadEngine() = default;

DownloadEngine::State DownloadEngine::state() const
{
    if (m_resolver->isResolving())
        return State::Resolving;
    if (m_runner->isRunning() || m_hls->isRunning())
        return State::Downloading;
    if (RunState.http_download_running || RunState.rtmp_download_running)
        return State::Stopping;
    return State::Idle;
}

DownloadEngine::RequestEnd DownloadEngine::request(const QString& link, const QString& saveName,
                                                   const LinkPatternTable& patterns, const QString& defaultFolder)
{
    const LinkMatch match = classifyTypedLink(patterns, link);
    if (!match.found()) {
        say(Msg::InvalidLink);
        return RequestEnd::UnknownLink;
    }
    if (AppSettings.debug_mode)
        Q_EMIT text(typedLinkDebugText(match, link));
    const int index = static_cast<int>(match.index);

    // A name without a folder goes to the default save folder, never to the
    // settings folder; a relative folder is taken below the default one too.
    const QString folder = Resolve_save_folder(directoryPart(saveName), defaultFolder, defaultFolder);
    // A new account may have no Downloads folder yet.
    if (folder == defaultFolder)
        QDir().mkpath(folder);
    Q_EMIT folderChosen(folder);

    const QString filePart = fileNamePart(saveName);
    const bool video = patterns.name(index) == kKindRutubeVideo;
    // A numeric embed id is not the video's: its name comes with the service's
    // answer (videoResolved settles the file).
    if (video && filePart.isEmpty()) {
        const std::optional<RutubeVideoLink> parsed = parseRutubeVideoLink(trimBlanksAndControls(link));
        if (parsed && parsed->numeric()) {
            Q_EMIT debug(QStringLiteral("Decide_naming(): after the service's answer"));
            m_targetFolder = folder;
            m_link = link;
            dispatch(link, QString(), index, patterns);
            return requestState();
        }
    }
    // Today's video links are saved as MP4: a typed name keeps (or gets) ".mp4".
    const QString extension = video ? QStringLiteral(".mp4") : QStringLiteral(".flv");
    const QString name =
        filePart.isEmpty() ? nameFromLink(trimBlanksAndControls(link), patterns) : Safe_file_name(filePart, extension);
    Q_EMIT debug(QStringLiteral("Decide_naming(): ") + name);
    // Mended: with no name the target was the bare folder, and wget wrote a
    // hidden ".flv" there; a typed name of the extension alone ends the same
    // way. nameFromLink has logged its error already.
    if (name.isEmpty() || name == extension) {
        if (!filePart.isEmpty())
            say(Msg::FileNameError);
        return RequestEnd::NotStarted;
    }

    // The file the tool will write, with the extension it gets; an existing
    // file of that name is never overwritten.
    const QString wanted =
        extension == QLatin1String(".mp4") ? mp4OutputFile(folder + name) : Add_extension(folder + name, extension);
    const QString target = reserve(wanted, link);
    if (target.isEmpty())
        return RequestEnd::NotStarted;
    Q_EMIT targetChosen(target);
    dispatch(link, target, index, patterns);
    return requestState();
}

DownloadEngine::RequestEnd DownloadEngine::requestState() const
{
    if (state() == State::Resolving)
        return RequestEnd::Resolving;
    return RunState.http_download_running || RunState.rtmp_download_running ? RequestEnd::ToolStarted
                                                                            : RequestEnd::NotStarted;
}

DownloadEngine::RequestEnd DownloadEngine::resume(const QString& link, const QString& target,
                                                  const LinkPatternTable& patterns)
{
    const LinkMatch match = classifyTypedLink(patterns, link);
    if (!match.found()) {
        say(Msg::InvalidLink);
        return RequestEnd::UnknownLink;
    }
    Q_EMIT folderChosen(directoryPart(target));
    // Its own partial when it is still there; another name when the file was
    // finished meanwhile or its name taken.
    const QString file = reserve(target, link);
    if (file.isEmpty())
        return RequestEnd::NotStarted;
    Q_EMIT targetChosen(file);
    dispatch(link, file, static_cast<int>(match.index), patterns);
    return requestState();
}

QString DownloadEngine::nameFromLink(const QString& link, const LinkPatternTable& patterns)
{
    // Today's video links carry their own id form and are saved as MP4; a
    // numeric embed id is no name (the service's answer gives one).
    if (classifyTypedLink(patterns, link).kind == kKindRutubeVideo) {
        if (const std::optional<RutubeVideoLink> video = parseRutubeVideoLink(link))
            return video->numeric() ? QString() : video->id + QStringLiteral(".mp4");
    }
    const QString id = Extract_track_id(link);
    if (id.isEmpty()) {
        say(Msg::FileNameError);
        return {};
    }
    return id + QStringLiteral(".flv");
}

void DownloadEngine::dispatch(const QString& link, const QString& target, int index, const LinkPatternTable& patterns)
{
    const QString kind = patterns.name(index);
    Q_EMIT debug(QStringLiteral("Decide_download() Exa_num: %1 - %2 ").arg(QString::number(index), kind));
    const QString rtmpExpression = patterns.expressionOf(kKindRtmpLink);

    switch (dispatchRoute(kind)) {
    case DispatchRoute::Descriptor: {
        const QString id = Extract_track_id(link);
        // Mended, as the next cases: these ended without a message and left the
        // window busy, waiting for a Stop that nobody knew to press.
        if (id.isEmpty()) {
            refuse(Msg::NoTrackId);
            return;
        }
        // Fetched off this thread; descriptorResolved goes on.
        resolveDescriptor(descriptorUrl(AppSettings.descriptor_host, id), target, rtmpExpression);
        return;
    }
    case DispatchRoute::Rtmp:
        // The entry that classified the link need not be the first of its kind,
        // and downloadRtmp reads the first.
        if (downloadRtmp(link, target, rtmpExpression) == ToolStart::NotRtmp)
            refuse(Msg::RtmpAddressRefused);
        return;
    case DispatchRoute::Http:
        downloadHttp(link, target);
        return;
    case DispatchRoute::RutubeVideo: {
        const std::optional<RutubeVideoLink> video = parseRutubeVideoLink(link);
        if (!video) {
            refuse(Msg::NoTrackId);
            return;
        }
        resolveVideo(*video, target);
        return;
    }
    case DispatchRoute::None:
        refuse(Msg::KindNotDownloadable, {kind});
        return;
    }
}

void DownloadEngine::say(Msg id, const QStringList& arguments)
{
    Q_EMIT message(id, arguments);
}

bool DownloadEngine::reservePartial(const QString& wanted, const QString& link, QString* error)
{
    // A stopped run whose end was not reported yet lets go of its partial
    // first: the same link again goes on from it instead of taking "(2)".
    m_partial.reset();
    m_partial = PartialFile::reserve(wanted, trimBlanksAndControls(link), partialKindOf(wanted), error);
    return m_partial != nullptr;
}

QString DownloadEngine::reserve(const QString& wanted, const QString& link)
{
    m_discardWhenStopped = false;
    QString error;
    if (!reservePartial(wanted, link, &error)) {
        say(Msg::WriteFailed, {error});
        Q_EMIT refused();
        return {};
    }
    if (m_partial->continues())
        Q_EMIT debug(QStringLiteral("continuing ") + m_partial->partialPath());
    return m_partial->finalPath();
}

const PartialFile& DownloadEngine::partialFor(const QString& finalPath, const QString& link)
{
    // Reserved by the request; a run started on its own reserves here.
    if (!m_partial || m_partial->finalPath() != finalPath) {
        QString error;
        if (!reservePartial(finalPath, link, &error))
            throw AppError(error);
    }
    return *m_partial;
}

void DownloadEngine::endPartial(bool complete)
{
    if (!m_partial)
        return;
    if (complete) {
        const QString written = m_partial->kind() == PartialKind::File
                                    ? m_partial->partialPath()
                                    : partialFolderOutput(m_partial->partialPath());
        QString error;
        const QString published = m_partial->publish(written, &error);
        if (published.isEmpty()) {
            say(Msg::WriteFailed, {error});
            m_partial.reset();
            throw PublishFailed{};
        }
        if (published != m_partial->finalPath()) {
            // The name was taken while the file came: said as it is.
            say(Msg::OutputFileName, {published});
            Q_EMIT targetChosen(published);
        }
    } else if (m_discardWhenStopped) {
        m_partial->discard();
    }
    m_discardWhenStopped = false;
    m_partial.reset();
}

void DownloadEngine::discardWhenStopped()
{
    m_discardWhenStopped = true;
}

bool DownloadEngine::discardPartial(const QString& link, const QString& file)
{
    return PartialFile::discardUnused(file, trimBlanksAndControls(link));
}

void DownloadEngine::refuse(Msg id, const QStringList& arguments)
{
    endPartial(false);
    say(id, arguments);
    Q_EMIT refused();
}

void DownloadEngine::markRunning(DownloadTool tool, double durationSeconds)
{
    m_tool = tool;
    m_rtmpdumpPosition = {};
    if (tool == DownloadTool::Rtmpdump)
        RunState.rtmp_download_running = true;
    else
        RunState.http_download_running = true;
    m_hlsRunning = tool == DownloadTool::Ffmpeg;
    Q_EMIT running(durationSeconds);
    say(Msg::Downloading);
}

void DownloadEngine::startTool(const ToolCommand& command, const GracefulStop& graceful)
{
    // A run still going is stopped by the runner first; its end, reported
    // later, is not this run's.
    const bool replacing = m_runner->isRunning();
    if (m_runner->start(command, graceful))
        m_runnerEnds.started(replacing);
}

DownloadEngine::ToolStart DownloadEngine::downloadHttp(const QString& link, const QString& target)
{
    // wget speaks no SOCKS: handed "socks=HOST:PORT" as its HTTP proxy it looks the
    // text up as a host name and fails with a network error that names no cause.
    if (AppSettings.proxy_using && AppSettings.proxy_type) {
        refuse(Msg::WgetCannotUseSocks);
        return ToolStart::Refused;
    }

    WgetRequest request;
    request.toolPath = resolveToolPath(AppSettings.wget_binary, m_programDir);
    request.link = link;
    const PartialFile& partial = partialFor(Add_extension(target, flvExtension()), link);
    request.outputFile = partial.partialPath();
    request.proxy = Proxy_string(AppSettings);
    // An earlier run's partial of this link: wget asks for the rest.
    request.continuePartial = partial.continues();
    say(Msg::OutputFileName, {partial.finalPath()});
    const ToolCommand command = wgetCommand(AppSettings, request);
    Q_EMIT debug(QStringLiteral("HTTP_download() link was found."));

    m_toolOutput.reset();
    markRunning(DownloadTool::Wget, 0);
    startTool(command, GracefulStop{});
    return ToolStart::Started;
}

DownloadEngine::ToolStart DownloadEngine::downloadRtmp(const QString& link, const QString& target, const QString& rtmpExpression)
{
    // A replacement pattern from regexp.txt must keep the groups' meaning: 1 the
    // server, 2 the application, 3 the play path. An invalid one throws here;
    // nothing is started.
    RegexMatcher matcher(rtmpExpression);
    matcher.setSubject(link);
    if (!matcher.match())
        return ToolStart::NotRtmp;

    if (AppSettings.proxy_using && !AppSettings.proxy_type) {
        downloadHttp(rtmpHttpFallbackAddress(AppSettings.video_prefix, matcher.group(3)), target);
        return ToolStart::HandedToWget;
    }

    RtmpdumpRequest request;
    request.toolPath = resolveToolPath(AppSettings.rtmpdump_binary, m_programDir);
    request.stream = {matcher.group(1), matcher.group(2), matcher.group(3)};
    const PartialFile& partial = partialFor(Add_extension(target, flvExtension()), link);
    request.outputFile = partial.partialPath();
    request.proxy = Proxy_string(AppSettings);
    say(Msg::OutputFileName, {partial.finalPath()});
    const ToolCommand command = rtmpdumpCommand(AppSettings, request);
    say(Msg::RtmpAddress, {matcher.group(0)});
    Q_EMIT debug(QStringLiteral("RTMP_download() command: \r\n") + command.commandLine);

    m_toolOutput.reset();
    markRunning(DownloadTool::Rtmpdump, 0);
    startTool(command, GracefulStop{});
    return ToolStart::Started;
}

DownloadEngine::ToolStart DownloadEngine::downloadHls(const QString& playlist, const QString& target, double durationSeconds)
{
    m_hlsTarget = target;
    m_hlsDuration = durationSeconds;

    const PartialFile& partial = partialFor(mp4OutputFile(target), playlist);
    HlsJob job;
    job.playlist = playlist;
    job.folder = partial.partialPath();
    job.ffmpegPath = resolveToolPath(AppSettings.ffmpeg_binary, m_programDir);
    job.durationSeconds = durationSeconds;
    job.maxHeight = AppSettings.video_quality;
    job.fetch = hlsFetchOptions(AppSettings);
    say(Msg::OutputFileName, {partial.finalPath()});

    m_ffmpegOutput.reset();
    markRunning(DownloadTool::Ffmpeg, durationSeconds);
    m_hlsEnds.started(m_hls->isRunning());
    m_hls->start(job);
    return ToolStart::Started;
}

DownloadEngine::ToolStart DownloadEngine::downloadHlsWithFfmpeg(const QString& playlist, const QString& target, double durationSeconds,
                                          double targetDuration, qint64 bitsPerSecond)
{
    // ffmpeg's HTTP client knows HTTP proxies only; handed nothing it would go
    // direct, past the proxy the user asked for.
    if (AppSettings.proxy_using && AppSettings.proxy_type) {
        refuse(Msg::FfmpegCannotUseSocks);
        return ToolStart::Refused;
    }

    FfmpegRequest request;
    request.toolPath = resolveToolPath(AppSettings.ffmpeg_binary, m_programDir);
    request.playlist = playlist;
    const PartialFile& partial = partialFor(mp4OutputFile(target), playlist);
    // Into the partial folder, beside the segments the downloader kept.
    request.outputFile = partialFolderOutput(partial.partialPath());
    request.proxy = Proxy_string(AppSettings);
    request.bitsPerSecond = bitsPerSecond;
    say(Msg::OutputFileName, {partial.finalPath()});
    if (const qint64 limit = speedLimitBytesPerSecond(AppSettings); limit > 0) {
        const QString kilobytes = QString::number(limit / 1024);
        const double rate = ffmpegReadRate(limit, bitsPerSecond);
        const auto hundredths = std::llround(std::max(rate, 0.01) * 100);
        if (rate > 0)
            say(Msg::FfmpegSpeedLimit, {kilobytes, QString::number(hundredths / 100),
                                        QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'))});
        else
            say(Msg::FfmpegSpeedNotLimited, {kilobytes});
    }
    const ToolCommand command = ffmpegCommand(AppSettings, request);
    Q_EMIT debug(QStringLiteral("Hls_download() command: \r\n") + command.commandLine);

    // Whole when at most the playlist's longest segment is missing: the
    // service's length and the stream's differ by less than that.
    m_ffmpegOutput = std::make_shared<FfmpegProgressParser>(QLocale::system(), durationSeconds, targetDuration);
    markRunning(DownloadTool::Ffmpeg, durationSeconds);
    startTool(command, kFfmpegStop);
    return ToolStart::Started;
}

void DownloadEngine::handOver(const QString& reason, const QString& playlist, double targetDuration,
                              qint64 bitsPerSecond)
{
    if (!m_hlsEnds.belongsToCurrentRun(0))
        return;
    say(Msg::HlsHandedToFfmpeg, {reason});
    // The variant the segment downloader chose, not the master: handed a
    // master, ffmpeg saves a variant of its own choosing, whatever the setting.
    if (downloadHlsWithFfmpeg(playlist, m_hlsTarget, m_hlsDuration, targetDuration, bitsPerSecond) != ToolStart::Started)
        runEnded(1);
}

void DownloadEngine::hlsEnded(int exitCode)
{
    if (m_hlsEnds.belongsToCurrentRun(exitCode))
        runEnded(exitCode);
}

void DownloadEngine::resolveDescriptor(const QString& url, const QString& target, const QString& rtmpExpression)
{
    m_target = target;
    m_rtmpExpression = rtmpExpression;
    m_resolver->resolveDescriptor(url, AppSettings);
}

void DownloadEngine::resolveVideo(const RutubeVideoLink& link, const QString& target)
{
    say(Msg::HlsCheckingLink);
    m_target = target;
    m_resolver->resolveVideo(link, AppSettings);
}

void DownloadEngine::descriptorResolved(const DescriptorResolution& result)
{
    const TrackDescriptor& descriptor = result.descriptor;
    if (AppSettings.debug_mode) {
        for (const QString& entry : descriptor.debugEntries)
            Q_EMIT text(entry);
    }
    if (descriptor.scheme == StreamScheme::Http)
        say(Msg::HttpCheckingLink);
    else if (descriptor.scheme == StreamScheme::Rtmp)
        say(Msg::RtmpCheckingLink);

    const QString& address = descriptor.address;
    if (address.startsWith(QLatin1String("http")) && !pointsToNotFound(address, AppSettings.site_host)) {
        downloadHttp(address, m_target);
    } else if (address.startsWith(QLatin1String("rtmp"))) {
        if (downloadRtmp(address, m_target, m_rtmpExpression) == ToolStart::NotRtmp) {
            refuse(Msg::RtmpAddressRefused);
            Q_EMIT resolutionEnded(false);
            return;
        }
    } else {
        // Nothing fetched, no address in it, the service's placeholder, or
        // another scheme.
        resolutionFailed(result.end == ResolutionEnd::TimedOut);
        return;
    }
    Q_EMIT resolutionEnded(RunState.http_download_running || RunState.rtmp_download_running);
}

void DownloadEngine::videoResolved(const VideoResolution& result)
{
    Q_EMIT debug(QStringLiteral("Rutube_video_download() playlist: ") + result.playlist);
    // A target still to settle: a numeric link, saved under the video's own id.
    const bool unnamed = m_target.isEmpty();
    if (result.playlist.isEmpty() || (unnamed && result.effectiveId.isEmpty())) {
        // Nothing fetched, not JSON, an error object, no HLS address in it, or
        // no video id for a numeric link.
        resolutionFailed(result.end == ResolutionEnd::TimedOut);
        return;
    }
    if (unnamed) {
        m_target = reserve(m_targetFolder + result.effectiveId + QStringLiteral(".mp4"), m_link);
        m_targetFolder.clear();
        if (m_target.isEmpty()) {
            Q_EMIT resolutionEnded(false);
            return;
        }
        Q_EMIT debug(QStringLiteral("Decide_naming(): ") + fileNamePart(m_target));
        Q_EMIT targetChosen(m_target);
    }
    // Before the stream: the files are small, and the log says at once which
    // arrived; a download that goes on keeps those its first run saved.
    saveSubtitles(result.subtitles, mp4OutputFile(m_target), m_partial && m_partial->continues());
    Q_EMIT resolutionEnded(downloadHls(result.playlist, m_target, result.durationSeconds) == ToolStart::Started);
}

void DownloadEngine::saveSubtitles(const QList<FetchedSubtitle>& subtitles, const QString& videoFile,
                                   bool keepExisting)
{
    for (const FetchedSubtitle& subtitle : subtitles) {
        const QString code = subtitle.caption.code;
        if (!subtitle.failure.isEmpty()) {
            const QUrl address(subtitle.caption.url);
            say(Msg::SubtitlesFailed,
                {code, address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment),
                 subtitle.failure});
            continue;
        }
        const SavedSubtitle saved = saveSubtitle(videoFile, subtitle, keepExisting);
        if (saved.path.isEmpty())
            say(Msg::SubtitlesFailed, {code, subtitleFilePath(videoFile, code, subtitle.caption.url), saved.error});
        else
            say(Msg::SubtitlesSaved, {code, saved.path});
    }
}

void DownloadEngine::resolutionFailed(bool timedOut)
{
    if (timedOut)
        say(Msg::ServiceNoAnswer, {QString::number(std::max(1, int(AppSettings.get_name_timeout)))});
    refuse(Msg::FileNotFound);
    Q_EMIT resolutionEnded(false);
}

bool DownloadEngine::stop()
{
    // A link still being resolved: its answer is dropped, the fetch ends on
    // its thread.
    if (m_resolver->cancel()) {
        endPartial(false);
        say(Msg::OperationCanceled);
        Q_EMIT resolutionEnded(false);
    }
    // The runner kills the tool without waiting for it: it answers "not
    // running" at once, and the tool's end is reported when it has gone.
    m_hlsEnds.stopped(m_hls->isRunning());
    m_hls->stop();
    m_runnerEnds.stopped(m_runner->isRunning());
    m_runner->stop();
    if (m_runner->isRunning()) {
        say(Msg::UnableToKill);
        return false;
    }
    return true;
}

void DownloadEngine::toolLine(const QString& line, OutputType type)
{
    // In debug mode the lines are logged as they come instead of shown as
    // progress; they are still read, since how far a tool got decides whether
    // its end counts as complete.
    const bool debugMode = AppSettings.debug_mode;
    if (debugMode)
        Q_EMIT text(line);
    if (type != otEntireLine)
        return;
    if (!m_toolOutput)
        m_toolOutput = std::make_shared<ToolOutputParser>(QLocale::system());

    if (m_hlsRunning && m_ffmpegOutput) {
        const ProgressUpdate update = m_ffmpegOutput->line(line);
        if (!debugMode)
            Q_EMIT progress(update);
    } else if (RunState.rtmp_download_running) {
        if (const std::optional<double> reached = rtmpdumpIncompletePercent(line)) {
            m_rtmpdumpPosition.percent = *reached;
            return;
        }
        if (const auto position = rtmpdumpSecondsAndPercent(line))
            m_rtmpdumpPosition = {position->second, position->first};
        const ProgressUpdate update = m_toolOutput->rtmpdumpLine(line);
        if (update.gauge && !debugMode) {
            ProgressUpdate shown;
            shown.gauge = update.gauge;
            shown.downloaded = update.downloaded;
            Q_EMIT progress(shown);
        }
    } else if (RunState.http_download_running && !debugMode) {
        Q_EMIT progress(m_toolOutput->wgetLine(line));
    }
}

void DownloadEngine::toolEnded(int exitCode)
{
    runEnded(exitCode);
}

void DownloadEngine::runEnded(int exitCode)
{
    // The code as the tools' own convention reads it: a signed 32-bit number.
    const auto code = static_cast<qint32>(static_cast<quint32>(exitCode));
    const DownloadTool tool = m_hlsRunning                     ? DownloadTool::Ffmpeg
                              : RunState.rtmp_download_running ? DownloadTool::Rtmpdump
                                                               : DownloadTool::Wget;
    DownloadOutcome outcome = downloadOutcome(tool, code, rtmpdumpReachedTheEnd(m_rtmpdumpPosition));
    // ffmpeg ends with 0 also when a segment broke off: the length written says more.
    const bool fellShort = outcome == DownloadOutcome::Complete && tool == DownloadTool::Ffmpeg && m_ffmpegOutput &&
                           m_ffmpegOutput->fellShort();
    if (fellShort)
        outcome = DownloadOutcome::Failed;
    // Only a whole file gets its final name; the rest keep their partial.
    try {
        endPartial(outcome == DownloadOutcome::Complete);
    } catch (const PublishFailed&) {
        outcome = DownloadOutcome::Failed;
    }
    m_lastOutcome = outcome;
    m_rtmpdumpPosition = {};
    switch (outcome) {
    case DownloadOutcome::Complete:
        say(Msg::DownloadComplete);
        break;
    case DownloadOutcome::Cancelled:
        say(Msg::OperationCanceled);
        break;
    case DownloadOutcome::Failed:
        if (fellShort)
            say(Msg::HlsIncomplete, QStringList{formatDuration(m_ffmpegOutput->writtenSeconds()),
                                     formatDuration(m_ffmpegOutput->durationSeconds())});
        else
            say(Msg::DownloadFailed, {QString::number(code)});
        break;
    }
    RunState.rtmp_download_running = false;
    RunState.http_download_running = false;
    m_hlsRunning = false;
    Q_EMIT finished(outcome, code);
}
