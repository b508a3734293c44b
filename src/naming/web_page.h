#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct TAppSettings;

// Plain HTTP fetches over libcurl: the track descriptor (blocking, on the caller's
// thread) and the title lookup's track-info page (on a worker thread, stopping
// early) share this one sequence.

// How a fetch that names no proxy reaches the server.
enum class ProxyFallback {
    Environment,  // the environment's proxy variables decide (http_proxy, HTTPS_PROXY, no_proxy, ...)
    Direct,       // no proxy at all, whatever the environment says
};

struct PageRequest {
    QString url;
    // A proxy string as Proxy_string() makes it: "http://HOST:PORT" or
    // "socks=HOST:PORT" (SOCKS4). Empty: none named, `fallback` decides.
    QString proxy;
    ProxyFallback fallback = ProxyFallback::Environment;
    QString userAgent;
    // The connect time-out, and how long the transfer may go without a single
    // byte (not a cap on the whole body). Values below 1 count as 1.
    int timeoutSeconds = 4;
    // > 0: stop once this many bytes arrived; the body is cut to exactly that.
    qsizetype maxBytes = 0;
    // Asked after every chunk with all that arrived so far; true stops reading.
    std::function<bool(const QByteArray& received)> enough;
    // Polled while the transfer runs (at least about once a second, also while
    // the server is silent); true abandons the fetch.
    std::function<bool()> cancelled;
};

enum class PageEnd {
    Complete,   // the whole body arrived (whatever the HTTP status)
    Stopped,    // `maxBytes` or `enough` ended the reading
    Cancelled,  // `cancelled` said so; the body is empty
    Failed,     // no connection, time-out, broken transfer: the body holds what had arrived
};

struct PageResult {
    QByteArray body;
    PageEnd end = PageEnd::Failed;
};

// One GET with the cache bypassed, redirects followed (HTTP and HTTPS only), no
// look at the HTTP status, every byte of the body kept. Blocks until done.
PageResult fetchPage(const PageRequest& request);

// The body of `url`, or the empty text when nothing arrived. `proxy` is used as
// a named proxy when settings.proxy_using is on and it is not empty; otherwise
// the environment's proxy settings apply. User agent and time-out come from
// `settings`. A transfer that breaks off returns what had arrived by then.
QByteArray Get_page(const QString& url, const QString& proxy, const TAppSettings& settings);
