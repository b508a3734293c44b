#include "download/download_engine.h"
#include "download/download_request.h"

#include "core/app_error.h"
#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "download/download_engine_parts.h"
#include "download/ffmpeg_command.h"
#include "download/hls_downloader.h"
#include "download/link_resolver.h"
#include "download/partial_file.h"
#include "download/partial_folder.h"
#include "download/process_runner.h"
#include "download/stream_address.h"
#include "download/track_descriptor.h"
#include "naming/file_names.h"
#include "naming/target_name.h"

#include <QDir>
#include <QLocale>


namespace {

// Today's videos are saved through the segment folder; the rest as one file.
PartialKind partialKindOf(const QString& finalPath)
{
    return finalPath.endsWith(QLatin1String(".mp4")) ? PartialKind::Folder : PartialKind::File;
}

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
    if (m_toolRunning)
        return State::Stopping;
    return State::Idle;
}

bool DownloadEngine::busyWith(const ParsedLink& link)
{
    // A run under way is never replaced by another request: its partial, its
    // tool and the report of its end belong to it.
    const State now = state();
    if (now != State::Downloading && now != State::Resolving)
        return false;
    say(Msg::LinkNotTakenBusy, {trimBlanksAndControls(link.text)});
    return true;
}

DownloadEngine::RequestEnd DownloadEngine::request(const DownloadRequest& request)
{
    const ParsedLink& link = request.link;
    if (!link.known()) {
        say(Msg::InvalidLink);
        return RequestEnd::UnknownLink;
    }
    if (busyWith(link))
        return RequestEnd::Busy;
    takeSettings(request.settings);
    m_rtmpExpression = request.rtmpExpression;
    if (m_settings.debug_mode)
        Q_EMIT text(typedLinkDebugText(LinkMatch{link.index, link.kind, link.expression}, link.text));

    const QString& defaultFolder = request.defaultFolder;
    const TargetName target = chooseTargetName(request.saveName, defaultFolder, nameSourceOf(link));
    // A new account may have no Downloads folder yet.
    if (target.folder == defaultFolder)
        QDir().mkpath(target.folder);
    Q_EMIT folderChosen(target.folder);

    switch (target.outcome) {
    case TargetName::Outcome::AfterAnswer:
        // A numeric embed id is not the video's: its name comes with the
        // service's answer (videoResolved settles the file).
        Q_EMIT debug(QStringLiteral("Decide_naming(): after the service's answer"));
        m_targetFolder = target.folder;
        m_link = link.text;
        dispatch(link, QString());
        return requestState();
    case TargetName::Outcome::NoIdInLink:
        say(Msg::FileNameError);
        Q_EMIT debug(QStringLiteral("Decide_naming(): ") + target.name);
        return RequestEnd::NotStarted;
    case TargetName::Outcome::BadTypedName:
        Q_EMIT debug(QStringLiteral("Decide_naming(): ") + target.name);
        say(Msg::FileNameError);
        return RequestEnd::NotStarted;
    case TargetName::Outcome::Named:
        break;
    }
    Q_EMIT debug(QStringLiteral("Decide_naming(): ") + target.name);

    // An existing file of that name is never overwritten.
    const QString file = reserve(target.file, link.text);
    if (file.isEmpty())
        return RequestEnd::NotStarted;
    Q_EMIT targetChosen(file);
    dispatch(link, file);
    return requestState();
}

DownloadEngine::RequestEnd DownloadEngine::requestState() const
{
    if (state() == State::Resolving)
        return RequestEnd::Resolving;
    return m_toolRunning ? RequestEnd::ToolStarted : RequestEnd::NotStarted;
}

DownloadEngine::RequestEnd DownloadEngine::resume(const DownloadRequest& request)
{
    const ParsedLink& link = request.link;
    if (!link.known()) {
        say(Msg::InvalidLink);
        return RequestEnd::UnknownLink;
    }
    if (busyWith(link))
        return RequestEnd::Busy;
    takeSettings(request.settings);
    m_rtmpExpression = request.rtmpExpression;
    const QString& target = request.saveName;
    Q_EMIT folderChosen(directoryPart(target));
    // Its own partial when it is still there; another name when the file was
    // finished meanwhile or its name taken.
    const QString file = reserve(target, link.text);
    if (file.isEmpty())
        return RequestEnd::NotStarted;
    Q_EMIT targetChosen(file);
    dispatch(link, file);
    return requestState();
}

void DownloadEngine::takeSettings(const TAppSettings& settings)
{
    // A run started from within another (a hand-over) passes the run's own.
    if (&settings != &m_settings)
        m_settings = settings;
}

void DownloadEngine::dispatch(const ParsedLink& link, const QString& target)
{
    Q_EMIT debug(QStringLiteral("Decide_download() Exa_num: %1 - %2 ").arg(QString::number(link.index), link.kind));

    switch (dispatchRoute(link.kind)) {
    case DispatchRoute::Descriptor:
        // Mended, as the next cases: these ended without a message and left the
        // window busy, waiting for a Stop that nobody knew to press.
        if (link.trackId.isEmpty()) {
            refuse(Msg::NoTrackId);
            return;
        }
        // Fetched off this thread; descriptorResolved goes on.
        resolveDescriptor(descriptorUrl(m_settings.descriptor_host, link.trackId), target, m_rtmpExpression,
                          m_settings);
        return;
    case DispatchRoute::Rtmp:
        // The entry that classified the link need not be the first of its kind,
        // and downloadRtmp reads the first.
        if (downloadRtmp(link.text, target, m_rtmpExpression, m_settings) == ToolStart::NotRtmp)
            refuse(Msg::RtmpAddressRefused);
        return;
    case DispatchRoute::Http:
        downloadHttp(link.text, target, m_settings);
        return;
    case DispatchRoute::RutubeVideo:
        if (!link.video) {
            refuse(Msg::NoTrackId);
            return;
        }
        resolveVideo(*link.video, target, m_settings);
        return;
    case DispatchRoute::None:
        refuse(Msg::KindNotDownloadable, {link.kind});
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
    m_toolRunning = true;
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
    const bool debugMode = m_settings.debug_mode;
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
    } else if (m_toolRunning && m_tool == DownloadTool::Rtmpdump) {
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
    } else if (m_toolRunning && m_tool != DownloadTool::Rtmpdump && !debugMode) {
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
    const DownloadTool tool = m_hlsRunning                                        ? DownloadTool::Ffmpeg
                              : m_toolRunning && m_tool == DownloadTool::Rtmpdump ? DownloadTool::Rtmpdump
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
    m_toolRunning = false;
    m_hlsRunning = false;
    Q_EMIT finished(outcome, code);
}
