#include "download/hls_downloader.h"

#include "download/ffmpeg_command.h"
#include "download/hls_playlist.h"
#include "download/hls_remux_command.h"
#include "download/partial_folder.h"
#include "download/process_runner.h"
#include "download/segment_file.h"
#include "download/speed_limit.h"
#include "download/variant_copies.h"
#include "download/variant_message.h"
#include "naming/proxy_string.h"
#include "settings/app_settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>

#include <csignal>

namespace {

const QString kManifest = QStringLiteral("manifest");
const QString kLocalPlaylist = QStringLiteral("local.m3u8");
constexpr int kFailedExitCode = 1;

QString segmentFileName(qsizetype index)
{
    return QStringLiteral("%1.ts").arg(index, 5, 10, QLatin1Char('0'));
}

// An address as the log shows it: no query, which often carries a token.
QString shownAddress(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

bool isSocks(const QString& proxy)
{
    return proxy.startsWith(QLatin1String("socks="));
}

// Writes `bytes` to a temporary name in `folder` and renames it to `name` once
// it is whole: a stop or a crash mid-write never leaves a file that counts.
QString writeWhole(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        const QString error = file.errorString();
        file.remove();
        return temporary + QStringLiteral(": ") + error;
    }
    file.close();
    QFile::remove(path);
    if (!QFile::rename(temporary, path))
        return path + QStringLiteral(": cannot rename");
    return {};
}

QByteArray manifestText(const HlsPlaylist& playlist)
{
    return "kovinta hls partial download 2\nsegments " + segmentListDigest(playlist) + "\ncount " +
           QByteArray::number(playlist.segments.size()) + '\n';
}

}  // namespace

FetchOptions hlsFetchOptions(const TAppSettings& settings)
{
    FetchOptions options;
    options.proxy = Proxy_string(settings);
    if (settings.proxy_using) {
        options.proxyUsername = settings.proxy_username;
        options.proxyPassword = settings.proxy_password;
    }
    options.userAgent = settings.user_agent;
    options.referrer = settings.serviceReferer();
    options.timeoutSeconds = settings.timeout;
    options.tries = settings.tries;
    options.connections = settings.hls_connections;
    options.maxBytesPerSecond = speedLimitBytesPerSecond(settings);
    return options;
}

// One start's state, shared by the window's thread and the worker.
struct HlsDownloader::Run {
    explicit Run(const FetchOptions& options) : fetcher(options) {}
    SegmentFetcher fetcher;
};

HlsDownloader::HlsDownloader(QObject* parent) : QObject(parent), m_join(new ProcessRunner(this))
{
    connect(m_join, &ProcessRunner::terminated, this, &HlsDownloader::joinEnded);
    connect(m_join, &ProcessRunner::startFailed, this, &HlsDownloader::toolStartFailed);
    connect(m_join, &ProcessRunner::newLine, this, [this](const QString& line, OutputType type) {
        if (type == otEntireLine && !line.trimmed().isEmpty())
            m_joinError = line.trimmed();
    });
}

HlsDownloader::~HlsDownloader()
{
    if (m_run)
        m_run->fetcher.cancel();
    joinWorker();
}

void HlsDownloader::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void HlsDownloader::post(const std::shared_ptr<Run>& run, std::function<void()> step)
{
    // Runs on the object's thread, and only while `run` is still the current
    // one: what a stopped run's worker posts after the stop is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, weak = std::weak_ptr<Run>(run), step = std::move(step)] {
            const std::shared_ptr<Run> current = weak.lock();
            if (current && current == m_run)
                step();
        },
        Qt::QueuedConnection);
}

void HlsDownloader::start(const HlsJob& job)
{
    if (m_run)
        m_run->fetcher.cancel();
    m_join->stop();
    joinWorker();  // a cancelled worker is already on its way out
    m_job = job;
    m_job.fetch.connections = std::clamp(m_job.fetch.connections, 1, 16);
    m_run = std::make_shared<Run>(m_job.fetch);
    m_running = true;
    m_joining = false;
    m_worker = std::thread([this, run = m_run] { work(run); });
}

void HlsDownloader::stop()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_joining) {
        m_join->stop();  // its terminated() ends the run
        return;
    }
    // The worker notices at once; nothing it posts from now on is acted on
    // (post() drops it), and it is not waited for here.
    if (m_run)
        m_run->fetcher.cancel();
    m_run.reset();
    const QString folder = m_job.folder;
    QMetaObject::invokeMethod(
        this,
        [this, folder] {
            joinWorker();
            // Nothing begun yet when the playlist was still on its way.
            if (QFileInfo::exists(folder + QLatin1Char('/') + kManifest))
                Q_EMIT logMessage(Msg::HlsPartKept, {folder});
            Q_EMIT finished(ProcessRunner::StoppedExitCode);
        },
        Qt::QueuedConnection);
}

void HlsDownloader::end(int exitCode)
{
    m_running = false;
    m_joining = false;
    m_run.reset();
    joinWorker();
    Q_EMIT finished(exitCode);
}

void HlsDownloader::work(std::shared_ptr<Run> run)
{
    SegmentFetcher& fetcher = run->fetcher;
    const HlsJob job = m_job;  // copied before the thread starts using it
    fetcher.setWaitListener([&](const QUrl& url, int seconds) {
        post(run, [this, address = shownAddress(url), seconds] {
            Q_EMIT logMessage(Msg::HlsServerAsksToWait, {address, QString::number(seconds)});
        });
    });
    const auto fail = [&](Msg id, const QStringList& arguments) {
        post(run, [this, id, arguments] {
            Q_EMIT logMessage(id, arguments);
            end(kFailedExitCode);
        });
    };

    // What went wrong with a request, as the log will say it; `reason`, the
    // last argument, is replaced by every failed copy's when none is left.
    struct Trouble {
        Msg id;
        QStringList arguments;
        bool otherCopy = true;  // another copy of the variant might do
    };
    const auto troubleOf = [&](Msg failed, Msg tooLarge, QStringList where) {
        const SegmentFetcher::Failure& failure = fetcher.failure();
        if (failure.tooLarge >= 0)  // the limit closes the line: no reasons of other copies
            return Trouble{tooLarge, where << QString::number(failure.tooLarge), false};
        return Trouble{failed, where << failure.reason, !failure.local};
    };

    // A playlist: nullopt when it is in `playlist`, or when the run was cancelled.
    const auto fetchPlaylist = [&](const QUrl& url, HlsPlaylist& playlist) -> std::optional<Trouble> {
        QByteArray text;
        FetchJob request{url};
        request.maxBytes = kMaxPlaylistBytes;
        const FetchEnd fetched = fetcher.run({request}, [&text](qsizetype, QByteArray& body) {
            text = std::move(body);
            return QString();
        });
        if (fetched == FetchEnd::Cancelled)
            return std::nullopt;
        if (fetched == FetchEnd::Failed)
            return troubleOf(Msg::HlsPlaylistFailed, Msg::HlsPlaylistTooLarge, {shownAddress(url)});
        // Relative addresses lead from where the answer came, after redirects.
        playlist = parseHlsPlaylist(text, fetcher.effectiveUrl(0).isValid() ? fetcher.effectiveUrl(0) : url);
        if (playlist.kind == HlsPlaylist::Kind::Invalid)
            return Trouble{Msg::HlsPlaylistFailed, {shownAddress(url), playlist.error}};
        return std::nullopt;
    };

    HlsPlaylist playlist;
    qint64 bandwidth = 0;  // the chosen variant's, when a master playlist names it
    qint64 averageBandwidth = 0;
    if (const std::optional<Trouble> trouble = fetchPlaylist(QUrl(job.playlist), playlist)) {
        fail(trouble->id, trouble->arguments);
        return;
    }
    if (fetcher.cancelled())
        return;
    QList<QUrl> copyPlaylists{QUrl(job.playlist)};
    const bool master = playlist.kind == HlsPlaylist::Kind::Master;
    if (master) {
        const HlsVariant chosen = chooseVariant(playlist.variants, job.maxHeight);
        if (const std::optional<LogMessage> line = variantMessage(chosen))
            post(run, [this, line = *line] { Q_EMIT logMessage(line.id, line.arguments); });
        bandwidth = chosen.bandwidth;
        averageBandwidth = chosen.averageBandwidth;
        copyPlaylists = QList<QUrl>{chosen.url} + chosen.copies;
    }
    VariantCopies copies(copyPlaylists);

    // Takes the next copy after `trouble` with the one in use, and its playlist,
    // which must list the same segments as `expected` (when given). False when
    // the run is over: failed (said) or cancelled.
    const auto moveOn = [&](Trouble trouble, HlsPlaylist& into, const HlsPlaylist* expected) {
        while (true) {
            if (fetcher.cancelled())
                return false;
            const QString reason = trouble.arguments.value(trouble.arguments.size() - 1);
            if (!trouble.otherCopy || !copies.moveOn(reason)) {
                if (trouble.otherCopy && !trouble.arguments.isEmpty())
                    trouble.arguments.last() = copies.reasons(reason);
                fail(trouble.id, trouble.arguments);
                return false;
            }
            post(run, [this, host = copies.host()] { Q_EMIT logMessage(Msg::HlsSwitchedCopy, {host}); });
            fetcher.setReserveAvailable(copies.hasReserve());
            HlsPlaylist next;
            if (std::optional<Trouble> failed = fetchPlaylist(copies.playlist(), next)) {
                trouble = *failed;
                continue;
            }
            if (fetcher.cancelled())
                return false;
            if (next.kind != HlsPlaylist::Kind::Media) {
                trouble = Trouble{Msg::HlsPlaylistFailed,
                                  {shownAddress(copies.playlist()), QStringLiteral("not a media playlist")}};
                continue;
            }
            if (expected && (next.segments.size() != expected->segments.size() ||
                             !std::equal(next.segments.begin(), next.segments.end(), expected->segments.begin(),
                                         [](const HlsSegment& a, const HlsSegment& b) {
                                             return a.duration == b.duration;
                                         }))) {
                trouble = Trouble{Msg::HlsPlaylistFailed,
                                  {shownAddress(copies.playlist()), QStringLiteral("other segments than the first copy")}};
                continue;
            }
            into = next;
            return true;
        }
    };

    fetcher.setReserveAvailable(copies.hasReserve());
    if (master) {
        if (std::optional<Trouble> trouble = fetchPlaylist(copies.playlist(), playlist)) {
            if (!moveOn(*trouble, playlist, nullptr))
                return;
        } else if (fetcher.cancelled()) {
            return;
        }
        if (playlist.kind != HlsPlaylist::Kind::Media &&
            !moveOn(Trouble{Msg::HlsPlaylistFailed,
                            {shownAddress(copies.playlist()), QStringLiteral("a master playlist in a master playlist")}},
                    playlist, nullptr))
            return;
    }
    if (const QString obstacle = segmentDownloadObstacle(playlist); !obstacle.isEmpty()) {
        const bool socks = isSocks(job.fetch.proxy);
        const qint64 rate = averageBandwidth > 0 ? averageBandwidth : bandwidth;
        post(run, [this, obstacle, socks, playlist = copies.playlist().toString(), target = playlist.targetDuration,
                   rate] {
            m_running = false;
            m_run.reset();
            joinWorker();
            if (socks) {
                // ffmpeg's HTTP client knows HTTP proxies only; handed nothing
                // it would go direct, past the proxy the user asked for.
                Q_EMIT logMessage(Msg::FfmpegCannotUseSocks, {});
                Q_EMIT finished(kFailedExitCode);
            } else {
                Q_EMIT handOver(obstacle, playlist, target, rate);
            }
        });
        return;
    }

    // The partial folder: kept when its manifest names this segment list.
    const QString folder = job.folder;
    const QByteArray manifest = manifestText(playlist);
    QFile existing(folder + QLatin1Char('/') + kManifest);
    const bool resumable = existing.open(QIODevice::ReadOnly) && existing.readAll() == manifest;
    existing.close();
    // The folder reserved for this run, still this user's alone: the join and
    // ffmpeg write into it by name.
    if (!isFolderOfThisUserAlone(folder)) {
        fail(Msg::WriteFailed, {folder});
        return;
    }
    if (!resumable) {
        clearPartialFolder(folder, false);
        if (const QString error = writeWhole(folder, kManifest, manifest); !error.isEmpty()) {
            fail(Msg::WriteFailed, {error});
            return;
        }
    }

    const qsizetype count = playlist.segments.size();
    const double total = job.durationSeconds > 0 ? job.durationSeconds : playlist.totalDuration();
    const auto segmentSaved = [&](qsizetype i) { return QFileInfo(folder + QLatin1Char('/') + segmentFileName(i)).isFile(); };
    QList<qsizetype> missing;
    double doneSeconds = 0;
    qint64 savedBytes = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QFileInfo file(folder + QLatin1Char('/') + segmentFileName(i));
        if (resumable && file.isFile()) {
            doneSeconds += playlist.segments[i].duration;
            savedBytes += file.size();
        } else {
            missing.append(i);
        }
    }
    const qsizetype already = count - missing.size();
    const int connections = job.fetch.connections;
    const qint64 limit = job.fetch.maxBytesPerSecond;
    post(run, [this, count, total, already, connections, limit] {
        Q_EMIT logMessage(Msg::HlsSegments, {QString::number(count), formatDuration(total), QString::number(connections)});
        if (limit > 0)
            Q_EMIT logMessage(Msg::HlsSpeedLimit, {QString::number(limit / 1024)});
        if (already > 0)
            Q_EMIT logMessage(Msg::HlsResuming, {QString::number(already), QString::number(count)});
    });

    // Progress: the gauge by the length saved (by count when the playlist
    // gives no durations), the middle panel the bytes, the right the length.
    const QLocale locale = QLocale::system();
    qint64 bytes = savedBytes;
    qsizetype doneCount = already;
    QElapsedTimer sincePost;
    sincePost.start();
    const auto report = [&](bool force) {
        if (!force && sincePost.elapsed() < 200)
            return;
        sincePost.restart();
        ProgressUpdate update;
        const double fraction = total > 0 ? doneSeconds / total : count > 0 ? double(doneCount) / count : 0;
        update.gauge = std::clamp(static_cast<int>(fraction * 100), 0, 100);
        update.downloaded = formatMegabytes(double(bytes) / 1048576.0, locale);
        if (total > 0)
            update.total = formatDuration(total);
        post(run, [this, update] { Q_EMIT progress(update); });
    };
    report(true);

    // The keys and the segments, from the copy in use; when one fails, what is
    // still missing comes from the next copy.
    const HlsPlaylist first = playlist;
    while (true) {
        // The keys, once for each address.
        QHash<QUrl, QByteArray> keys;
        QList<FetchJob> keyJobs;
        for (const qsizetype i : missing) {
            const HlsKey& key = playlist.segments[i].key;
            if (key.method == HlsKey::Method::Aes128 && !keys.contains(key.url)) {
                keys.insert(key.url, {});
                FetchJob keyJob{key.url};
                keyJob.maxBytes = kKeyBytes;
                keyJobs.append(keyJob);
            }
        }
        std::optional<Trouble> trouble;
        if (!keyJobs.isEmpty()) {
            QList<qsizetype> wrongSize(keyJobs.size(), -1);  // a key's size when it was not 16 bytes
            const FetchEnd fetched = fetcher.run(keyJobs, [&](qsizetype i, QByteArray& body) {
                if (body.size() != kKeyBytes) {
                    wrongSize[i] = body.size();
                    return QStringLiteral("%1 bytes, not 16").arg(body.size());
                }
                keys[keyJobs[i].url] = body;
                return QString();
            });
            if (fetched == FetchEnd::Cancelled)
                return;
            if (fetched == FetchEnd::Failed) {
                const qsizetype failed = fetcher.failure().job;
                const QString address = shownAddress(keyJobs[failed].url);
                trouble = wrongSize[failed] >= 0
                              ? Trouble{Msg::HlsKeyWrongSize, {address, QString::number(wrongSize[failed])}, false}
                              : troubleOf(Msg::HlsKeyFailed, Msg::HlsKeyTooLarge, {address});
            }
        }

        // The segments, each streamed to its file as it arrives.
        if (!trouble) {
            QList<FetchJob> jobs;
            for (const qsizetype i : missing) {
                const HlsSegment& segment = playlist.segments[i];
                const double seconds = std::max(segment.duration, playlist.targetDuration);
                jobs.append(FetchJob{segment.url, segment.rangeOffset, segment.rangeLength,
                                     segmentByteLimit(bandwidth, seconds), true});
            }
            const FetchEnd fetched = fetcher.stream(
                jobs,
                [&](qsizetype j) {
                    const qsizetype i = missing[j];
                    const HlsSegment& segment = playlist.segments[i];
                    const bool encrypted = segment.key.method == HlsKey::Method::Aes128;
                    return std::make_unique<SegmentFile>(folder + QLatin1Char('/') + segmentFileName(i),
                                                         encrypted ? keys.value(segment.key.url) : QByteArray(),
                                                         encrypted ? segmentIv(segment) : QByteArray(), [&, i] {
                                                             doneSeconds += playlist.segments[i].duration;
                                                             ++doneCount;
                                                             report(true);
                                                         });
                },
                [&](qint64 received) {
                    bytes += received;
                    report(false);
                });
            if (fetched == FetchEnd::Cancelled)
                return;
            if (fetched == FetchEnd::Failed) {
                const qsizetype i = missing.value(fetcher.failure().job, -1);
                if (i < 0) {
                    fail(Msg::WriteFailed, {fetcher.failure().reason});
                    return;
                }
                trouble = troubleOf(Msg::HlsSegmentFailed, Msg::HlsSegmentTooLarge,
                                    {QString::number(i + 1), shownAddress(playlist.segments[i].url)});
            }
        }
        if (!trouble)
            break;
        if (!moveOn(*trouble, playlist, &first))
            return;
        missing.clear();
        for (qsizetype i = 0; i < count; ++i)
            if (!segmentSaved(i))
                missing.append(i);
    }

    QList<QString> names;
    for (qsizetype i = 0; i < count; ++i)
        names.append(segmentFileName(i));
    if (const QString error = writeWhole(folder, kLocalPlaylist, localPlaylist(playlist, names)); !error.isEmpty()) {
        fail(Msg::WriteFailed, {error});
        return;
    }
    const QString local = folder + QLatin1Char('/') + kLocalPlaylist;
    // The cover beside the segments, for ffmpeg to read as a second input.
    QString cover;
    if (!job.cover.bytes.isEmpty()) {
        const QString name = coverFileName(job.cover.extension);
        if (const QString error = writeWhole(folder, name, job.cover.bytes); error.isEmpty()) {
            cover = folder + QLatin1Char('/') + name;
        } else {
            post(run, [this, address = job.cover.address, error] {
                Q_EMIT logMessage(Msg::CoverNotAttached, {address, error});
            });
        }
    }
    post(run, [this, local, cover] { startJoin(local, cover); });
}

void HlsDownloader::startJoin(const QString& localPlaylist, const QString& coverFile)
{
    joinWorker();
    const bool again = m_joining;  // the same join without the cover
    m_joining = true;
    m_joinError.clear();
    m_localPlaylist = localPlaylist;
    m_coverFile = coverFile;
    if (!again)
        Q_EMIT logMessage(Msg::HlsJoining, {});
    // On SIGINT ffmpeg finishes the MP4 it writes; the output of a stopped
    // join is removed anyway, the segments stay for the next run.
    m_join->start(hlsRemuxCommand(m_job.ffmpegPath, localPlaylist, partialFolderOutput(m_job.folder), m_job.tags,
                                  coverFile),
                  GracefulStop{SIGINT, 5000});
}

void HlsDownloader::joinEnded(int exitCode)
{
    if (!m_joining)
        return;
    const QString folder = m_job.folder;
    if (exitCode == 0) {
        // The MP4 stays for the caller to move to its final name.
        clearPartialFolder(folder, false);
        end(0);
        return;
    }
    QFile::remove(partialFolderOutput(folder));  // a half-written MP4 plays badly or not at all
    if (!m_coverFile.isEmpty() && m_running && exitCode != ProcessRunner::StoppedExitCode &&
        exitCode != ProcessRunner::StartFailedExitCode) {
        // A picture ffmpeg cannot take (a damaged file behind a JPEG's first
        // bytes) costs the cover, not the video.
        Q_EMIT logMessage(Msg::CoverNotAttached, {m_job.cover.address, m_joinError});
        QFile::remove(m_coverFile);
        startJoin(m_localPlaylist, {});
        return;
    }
    if (exitCode == ProcessRunner::StoppedExitCode) {
        Q_EMIT logMessage(Msg::HlsPartKept, {folder});
    } else if (exitCode != ProcessRunner::StartFailedExitCode) {
        Q_EMIT logMessage(Msg::HlsJoinFailed, {m_joinError});
    }
    end(exitCode);
}
