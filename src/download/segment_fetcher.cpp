#include "download/segment_fetcher.h"

#include "naming/curl_http.h"
#include "naming/proxy_string.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    SegmentFetcher* fetcher = nullptr;
    qsizetype job = -1;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    QByteArray url;
    QByteArray range;
    qint64 rangeOffset = 0;
    qint64 rangeLength = -1;
    qint64 maxBytes = -1;
    bool media = false;
    const SinkFactory* sinks = nullptr;
    std::unique_ptr<BodySink> sink;  // made when the first byte of a successful answer arrives
    QString sinkError;
    bool rejected = false;  // sinkError says the answer was the wrong one: tried again
    qint64 kept = 0;      // bytes handed to the sink
    qint64 position = 0;  // bytes of the answer seen, when it is the whole file
    bool statusKnown = false;
    bool errorStatus = false;  // not 2xx: the body is an error page, not read
    bool wholeFile = false;    // a Range asked for, the whole file answered
    bool rangeEnded = false;   // the range of a whole-file answer is in: the rest is not read
    bool tooLarge = false;
    bool refused = false;  // the receive callback refused bytes: the transfer ends
    bool paused = false;  // held back by the speed limit: in the fetcher's queue of paused transfers
    const std::function<void(qint64)>* received = nullptr;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        sink.reset();  // before the handle: a sink never outlives its transfer
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }
};

size_t receive(Transfer& transfer, char* data, size_t size, size_t count)
{
    if (transfer.fetcher->cancelled())
        return 0;  // anything but the size ends the transfer
    const size_t bytes = size * count;
    // Over the speed limit: libcurl keeps the bytes and hands them over again
    // once the transfer is resumed; meanwhile its socket is not read.
    if (!transfer.fetcher->mayReceive(static_cast<qint64>(bytes))) {
        transfer.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (*transfer.received)
        (*transfer.received)(static_cast<qint64>(bytes));
    if (!transfer.statusKnown) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        transfer.statusKnown = true;
        transfer.errorStatus = status < 200 || status > 299;
        transfer.wholeFile = transfer.rangeLength >= 0 && status == 200;
        const char* type = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &type);
        if (!transfer.errorStatus && transfer.media && type && qstrnicmp(type, "text/", 5) == 0) {
            const QByteArray mediaType = QByteArray(type).split(';').first().trimmed().left(60);
            transfer.sinkError = QStringLiteral("not a media segment (%1)").arg(QString::fromUtf8(mediaType));
            transfer.rejected = true;
            return 0;
        }
    }
    if (transfer.errorStatus)
        return 0;  // the status says what went wrong; an error page may be endless
    QByteArrayView chunk(data, static_cast<qsizetype>(bytes));
    if (transfer.wholeFile) {
        // A server that ignores the Range header sends the whole file: only
        // the range is kept, and the transfer ends once it is in.
        const qint64 start = transfer.position;
        transfer.position += static_cast<qint64>(bytes);
        const qint64 end = transfer.rangeOffset + transfer.rangeLength;
        const qint64 from = std::max(start, transfer.rangeOffset);
        const qint64 to = std::min(transfer.position, end);
        transfer.rangeEnded = transfer.position >= end;
        chunk = to > from ? chunk.sliced(from - start, to - from) : QByteArrayView();
    }
    // A body without a length, or longer than it said, ends at the limit.
    if (transfer.maxBytes >= 0 && transfer.kept + chunk.size() > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    if (!chunk.isEmpty()) {
        if (!transfer.sink)
            transfer.sink = (*transfer.sinks)(transfer.job);
        if (QString error = transfer.sink->write(chunk); !error.isEmpty()) {
            transfer.sinkError = std::move(error);
            transfer.rejected = transfer.sink->answerRejected();
            return 0;
        }
        transfer.kept += chunk.size();
    }
    return transfer.rangeEnded ? 0 : bytes;
}

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    // Once refused, always: a refusal while bytes held back by the speed
    // limit are handed over (curl_easy_pause) does not end the transfer by
    // itself, the next bytes' refusal does.
    if (transfer.refused)
        return 0;
    const size_t taken = receive(transfer, data, size, count);
    transfer.refused = taken != size * count && taken != CURL_WRITEFUNC_PAUSE;
    return taken;
}

// A host that cannot be reached, or that refuses the address: trying it
// again would most likely bring the same.
bool unreachableOrRefused(CURL* easy, CURLcode code, long status)
{
    if (status == 403 || status == 404 || status == 410)
        return true;
    if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST)
        return true;
    curl_off_t connected = 0;  // microseconds until the connection stood; 0: it never did
    return code == CURLE_OPERATION_TIMEDOUT &&
           curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK && connected == 0;
}

// Keeps a small answer in memory and hands it over whole.
class MemorySink final : public BodySink {
public:
    MemorySink(qsizetype job, const std::function<QString(qsizetype, QByteArray&)>& done) : m_job(job), m_done(done)
    {
    }
    QString write(QByteArrayView bytes) override
    {
        m_body.append(bytes);
        return {};
    }
    QString finish() override { return m_done(m_job, m_body); }

private:
    qsizetype m_job;
    const std::function<QString(qsizetype, QByteArray&)>& m_done;
    QByteArray m_body;
};

struct Waiting {
    qsizetype job;
    Clock::time_point notBefore;
};

}  // namespace

SegmentFetcher::SegmentFetcher(FetchOptions options)
    : m_options(std::move(options)), m_limit(m_options.maxBytesPerSecond)
{
    initialiseCurlOnce();
    m_options.connections = std::clamp(m_options.connections, 1, 16);
    m_options.tries = std::max(1, m_options.tries);
    CURLM* multi = curl_multi_init();
    m_multi = multi;
    if (multi) {
        const long connections = m_options.connections;
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, connections);
        curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, connections);
        // One connection for each transfer: over HTTP/2 libcurl would otherwise
        // put them all on one connection, and the speed limits of video
        // services' servers apply to each connection.
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, long(CURLPIPE_NOTHING));
    }
}

SegmentFetcher::~SegmentFetcher()
{
    const std::lock_guard lock(m_multiLock);
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    m_multi = nullptr;
}

void SegmentFetcher::cancel()
{
    m_cancelled = true;
    const std::lock_guard lock(m_multiLock);
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

FetchEnd SegmentFetcher::run(const QList<FetchJob>& jobs, const std::function<QString(qsizetype, QByteArray&)>& done,
                             const std::function<void(qint64)>& received)
{
    return stream(
        jobs, [&done](qsizetype job) { return std::make_unique<MemorySink>(job, done); }, received);
}

FetchEnd SegmentFetcher::stream(const QList<FetchJob>& jobs, const SinkFactory& sinks,
                                const std::function<void(qint64)>& received)
{
    m_failure = {};
    auto* const multi = static_cast<CURLM*>(m_multi);
    if (!multi) {
        m_failure.reason = QStringLiteral("libcurl could not start");
        return FetchEnd::Failed;
    }
    const QByteArray proxy = curlProxyAddress(m_options.proxy);
    const QByteArray proxyUser = m_options.proxyUsername.toUtf8();
    const QByteArray proxyPassword = m_options.proxyPassword.toUtf8();
    const QByteArray agent = m_options.userAgent.toUtf8();
    const QByteArray referrer = m_options.referrer.toUtf8();

    std::deque<Waiting> waiting;
    for (qsizetype i = 0; i < jobs.size(); ++i)
        waiting.push_back({i, Clock::time_point{}});
    std::vector<int> attempts(static_cast<size_t>(jobs.size()), 0);
    // Seconds each job waited at a server's request: the first such answer
    // counts as a failed try, the others do not, up to kMaxRetryAfterSeconds.
    std::vector<int> waited(static_cast<size_t>(jobs.size()), 0);
    m_effective = QList<QUrl>(jobs.size());
    std::vector<std::unique_ptr<Transfer>> active;
    // Transfers the speed limit paused, the longest paused first.
    std::deque<Transfer*> paused;

    const auto start = [&](qsizetype job) {
        auto transfer = std::make_unique<Transfer>();
        transfer->fetcher = this;
        transfer->job = job;
        transfer->received = &received;
        transfer->sinks = &sinks;
        transfer->url = jobs[job].url.toEncoded();
        transfer->easy = curl_easy_init();
        CURL* const curl = transfer->easy;
        if (!curl)
            return false;
        curl_easy_setopt(curl, CURLOPT_URL, transfer->url.constData());
        curl_easy_setopt(curl, CURLOPT_PRIVATE, transfer.get());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer->error);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
        if (!referrer.isEmpty())
            curl_easy_setopt(curl, CURLOPT_REFERER, referrer.constData());
        restrictToHttp(curl);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(kConnectSeconds));
        if (m_options.timeoutSeconds > 0) {
            const long timeout = m_options.timeoutSeconds;
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
        }
        const FetchJob& wanted = jobs[job];
        transfer->maxBytes = wanted.maxBytes;
        transfer->rangeOffset = wanted.rangeOffset;
        transfer->rangeLength = wanted.rangeLength;
        transfer->media = wanted.media;
        // A Range answered with the whole file announces the file's length:
        // there the limit counts what is kept of it.
        if (transfer->maxBytes >= 0 && wanted.rangeLength < 0)
            curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
        // As ffmpeg's -http_proxy "": no proxy named, none taken from the environment.
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        if (!proxy.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
            if (!proxyUser.isEmpty())
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            if (!proxyPassword.isEmpty())
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
        if (wanted.rangeLength >= 0) {
            transfer->range = QByteArray::number(wanted.rangeOffset) + '-' +
                              QByteArray::number(wanted.rangeOffset + std::max<qint64>(wanted.rangeLength, 1) - 1);
            curl_easy_setopt(curl, CURLOPT_RANGE, transfer->range.constData());
        }
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return false;
        active.push_back(std::move(transfer));
        return true;
    };

    // Resumes paused transfers, one after another, while the limit allows;
    // each one resumed is handed its held bytes at once and may pause again.
    const auto resumePaused = [&] {
        for (const auto& transfer : active)
            if (transfer->paused && std::find(paused.begin(), paused.end(), transfer.get()) == paused.end())
                paused.push_back(transfer.get());
        while (!paused.empty() && m_limit.wait().count() == 0 && !m_cancelled) {
            Transfer* const transfer = paused.front();
            paused.pop_front();
            transfer->paused = false;
            curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
            if (transfer->paused)
                paused.push_back(transfer);
        }
    };

    const auto finishActive = [&] {
        for (const auto& transfer : active)
            curl_multi_remove_handle(multi, transfer->easy);
        active.clear();
    };

    FetchEnd end = FetchEnd::Complete;
    while (true) {
        if (m_cancelled) {
            end = FetchEnd::Cancelled;
            break;
        }
        const Clock::time_point now = Clock::now();
        // Start what may start: a retry waits a moment, the others go in order.
        for (auto it = waiting.begin();
             it != waiting.end() && active.size() < static_cast<size_t>(m_options.connections);) {
            if (it->notBefore > now) {
                ++it;
                continue;
            }
            const qsizetype job = it->job;
            it = waiting.erase(it);
            if (!start(job)) {
                m_failure = {job, QStringLiteral("libcurl could not start a transfer")};
                end = FetchEnd::Failed;
                break;
            }
        }
        if (end != FetchEnd::Complete)
            break;
        if (active.empty() && waiting.empty())
            break;

        resumePaused();
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            const CURLcode code = message->data.result;
            long status = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            curl_multi_remove_handle(multi, message->easy_handle);
            const auto owned = std::find_if(active.begin(), active.end(),
                                            [transfer](const auto& t) { return t.get() == transfer; });
            if (owned == active.end())
                continue;
            std::unique_ptr<Transfer> finished = std::move(*owned);
            active.erase(owned);
            paused.erase(std::remove(paused.begin(), paused.end(), transfer), paused.end());
            if (m_cancelled)
                continue;

            const qsizetype job = finished->job;
            const FetchJob& wanted = jobs[job];
            if (const char* effective = nullptr;
                curl_easy_getinfo(finished->easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
                m_effective[job] = QUrl::fromEncoded(effective);
            if (!finished->sinkError.isEmpty() && !finished->rejected) {
                m_failure = {job, finished->sinkError, -1, true};
                end = FetchEnd::Failed;
                continue;
            }
            if (finished->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                // The same answer would come again: no retry.
                m_failure = {job, QStringLiteral("larger than %1 bytes").arg(wanted.maxBytes), wanted.maxBytes};
                end = FetchEnd::Failed;
                continue;
            }
            const bool whole = code == CURLE_OK || (code == CURLE_WRITE_ERROR && finished->rangeEnded);
            QString problem;
            if (finished->rejected)
                problem = finished->sinkError;
            else if (finished->errorStatus || (whole && (status < 200 || status > 299)))
                problem = QStringLiteral("HTTP %1").arg(status);
            else if (!whole)
                problem = QString::fromUtf8(finished->error[0] ? finished->error : curl_easy_strerror(code));
            if (problem.isEmpty()) {
                if (!finished->sink)
                    finished->sink = sinks(job);  // an empty body
                const QString error = finished->sink->finish();
                if (error.isEmpty())
                    continue;
                if (!finished->sink->answerRejected()) {
                    m_failure = {job, error, -1, true};
                    end = FetchEnd::Failed;
                    continue;
                }
                problem = error;
            }
            if (m_reserve && unreachableOrRefused(finished->easy, code, status)) {
                m_failure = {job, problem};
                end = FetchEnd::Failed;
                continue;
            }
            // A server that is busy may say how long to wait (429, 503).
            curl_off_t retryAfter = 0;
            if ((status == 429 || status == 503) &&
                curl_easy_getinfo(finished->easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0) {
                int& already = waited[static_cast<size_t>(job)];
                const int seconds = static_cast<int>(std::min<curl_off_t>(retryAfter, kMaxRetryAfterSeconds));
                if (already + seconds <= kMaxRetryAfterSeconds) {
                    const bool first = already == 0;
                    already += seconds;
                    if (m_waitListener)
                        m_waitListener(wanted.url, seconds);
                    if (first)
                        ++attempts[static_cast<size_t>(job)];
                    if (attempts[static_cast<size_t>(job)] < m_options.tries || !first) {
                        waiting.push_front({job, Clock::now() + std::chrono::seconds(seconds)});
                        continue;
                    }
                    m_failure = {job, problem};
                    end = FetchEnd::Failed;
                    continue;
                }
            }
            const int tried = ++attempts[static_cast<size_t>(job)];
            if (tried >= m_options.tries) {
                m_failure = {job, problem};
                end = FetchEnd::Failed;
                continue;
            }
            // A retry goes first, after a pause that grows with each failure.
            waiting.push_front({job, Clock::now() + std::chrono::milliseconds(500 * tried)});
        }
        if (end != FetchEnd::Complete)
            break;
        if (active.empty() && waiting.empty())
            break;

        // Sleep until a socket wakes, a retry or a paused transfer is due, or
        // cancel() calls.
        int waitMs = 1000;
        resumePaused();
        if (!paused.empty())
            waitMs = static_cast<int>(std::clamp<long long>(m_limit.wait().count(), 1, waitMs));
        if (active.size() < static_cast<size_t>(m_options.connections))
            for (const Waiting& w : waiting) {
                const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(w.notBefore - Clock::now());
                waitMs = std::clamp(static_cast<int>(due.count()), 0, waitMs);
            }
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    finishActive();
    if (m_cancelled && end != FetchEnd::Failed)
        end = FetchEnd::Cancelled;
    return end;
}
