#pragma once

#include "core/read_limits.h"
#include "download/rate_limit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QByteArrayView>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Fetches a list of addresses over several parallel HTTP connections with
// libcurl's multi interface. run() blocks the thread that calls it (a worker
// thread, never the window's); cancel() may be called from any thread and ends
// every transfer at once.
struct FetchJob {
    QUrl url;
    qint64 rangeOffset = 0;
    qint64 rangeLength = -1;  // < 0: the whole body, no Range header
    // The most bytes the body may have (read_limits.h): refused at once when
    // the answer's Content-Length says more, cut off and failed when the body
    // runs past it. Such a failure is not tried again. < 0: no limit.
    qint64 maxBytes = -1;
    // A media segment: an answer of type text/* is the wrong answer (a
    // server's error page sent with 200), failed and tried again.
    bool media = false;
};

// How long a host may take to accept a connection. Apart from the time-out
// of the answer: a host that swallows connections is given up soon.
inline constexpr int kConnectSeconds = 10;
// The longest wait a server's Retry-After may ask for.
inline constexpr int kMaxRetryAfterSeconds = 60;


// Takes one attempt's body as it arrives, so that a download's memory does
// not grow with the size of what it fetches. Only a successful answer's body
// reaches a sink (an error page never does), cut to the job's range when the
// server sent the whole file. Each attempt gets a new sink; one destroyed
// without finish() (the attempt failed, the run was cancelled) leaves nothing
// behind.
class BodySink {
public:
    virtual ~BodySink() = default;
    // The next bytes. An error text (a write that failed) ends the whole run.
    virtual QString write(QByteArrayView bytes) = 0;
    // The body arrived whole. An error text ends the whole run.
    virtual QString finish() = 0;
    // After an error of write() or finish(): true when the answer was not
    // what was asked for (the server sent something else), so that the
    // attempt fails and is tried again rather than ending the run.
    virtual bool answerRejected() const { return false; }
};
// Makes the sink of an attempt at job `job`.
using SinkFactory = std::function<std::unique_ptr<BodySink>(qsizetype job)>;

struct FetchOptions {
    // As Proxy_string() makes it: "http://HOST:PORT", "socks=HOST:PORT" or empty
    // (no proxy, whatever the environment says: the user turned it off).
    QString proxy;
    QString proxyUsername;
    QString proxyPassword;
    QString userAgent;
    QString referrer;
    // The connect time-out, and how long a transfer may go without a byte; 0:
    // no limit.
    int timeoutSeconds = 0;
    int tries = 1;        // attempts for each address; below 1 counts as 1
    int connections = 4;  // parallel transfers; clamped to 1..16
    // The most bytes a second all transfers together receive; 0: no limit.
    qint64 maxBytesPerSecond = 0;
};

enum class FetchEnd { Complete, Cancelled, Failed };

class SegmentFetcher final {
public:
    explicit SegmentFetcher(FetchOptions options);
    ~SegmentFetcher();
    SegmentFetcher(const SegmentFetcher&) = delete;
    SegmentFetcher& operator=(const SegmentFetcher&) = delete;

    // Streams each job's body into a sink `sinks` makes for it (on the calling
    // thread). `received` hears of every chunk that arrives (bytes), failed
    // attempts included. A job that fails `tries` times ends the run as Failed;
    // failure() says why.
    FetchEnd stream(const QList<FetchJob>& jobs, const SinkFactory& sinks,
                    const std::function<void(qint64)>& received = {});

    // For small answers (playlists, keys): hands each whole body to `done` (on
    // the calling thread, in the order the transfers end) with the job's index.
    // `done` returns an error text to fail the whole run, else an empty one.
    FetchEnd run(const QList<FetchJob>& jobs, const std::function<QString(qsizetype, QByteArray&)>& done,
                 const std::function<void(qint64)>& received = {});

    // Hears, on the calling thread, that the server of `url` asked with
    // Retry-After (on 429 or 503) to wait `seconds` before the next try.
    void setWaitListener(std::function<void(const QUrl& url, int seconds)> listener)
    {
        m_waitListener = std::move(listener);
    }
    // The address job `job` of the last run was answered from, after
    // redirects: what relative addresses in its answer are resolved against.
    QUrl effectiveUrl(qsizetype job) const { return m_effective.value(job); }

    // With a reserve copy to go on with, a host that cannot be reached or
    // refuses the address (403, 404, 410) ends the run at once instead of
    // being tried again.
    void setReserveAvailable(bool available) { m_reserve = available; }

    // Any thread; also before or after run(): a later run() ends at once.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }

    struct Failure {
        qsizetype job = -1;
        QString reason;  // "HTTP 404", a libcurl error, or what `done` returned
        qint64 tooLarge = -1;  // the job's maxBytes, when its answer was larger
        bool local = false;    // a write on this machine failed: no other server would help
    };
    const Failure& failure() const { return m_failure; }

    // Holds a transfer's bytes back while the speed limit is spent (called
    // by the transfer's receive callback, on the thread of the run).
    bool mayReceive(qint64 bytes) { return m_limit.tryTake(bytes); }

private:
    FetchOptions m_options;
    void* m_multi = nullptr;  // CURLM*; lives as long as the fetcher, for cancel()
    std::mutex m_multiLock;
    std::atomic<bool> m_cancelled{false};
    Failure m_failure;
    QList<QUrl> m_effective;
    std::function<void(const QUrl&, int)> m_waitListener;
    bool m_reserve = false;
    // Shared by every transfer of every run, playlists and keys included.
    RateLimit m_limit;
};
