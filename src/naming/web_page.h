#pragma once

#include "core/read_limits.h"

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
    // Sent as the Referer when not empty: the service and its video servers
    // refuse requests that do not come from one of its pages.
    QString referer;
    // Sent as the Accept header when not empty (the API: "application/json").
    QByteArray accept;
    // The connect time-out, and how long the transfer may go without a single
    // byte (not a cap on the whole body). Values below 1 count as 1.
    int timeoutSeconds = 4;
    // > 0: stop once this many bytes arrived; the body is cut to exactly that.
    qsizetype maxBytes = 0;
    // > 0: an answer longer than this is not what was asked for: the fetch
    // ends as TooLarge with an empty body, as soon as the excess arrives.
    qsizetype capBytes = 0;
    // The whole fetch, from connecting to the last byte, ends after this many
    // seconds whatever the server does (a trickle of one byte every few
    // seconds never trips the time-out between bytes). 0: three times
    // `timeoutSeconds`.
    int deadlineSeconds = 0;
    // Asked after every chunk with all that arrived so far; true stops reading.
    std::function<bool(const QByteArray& received)> enough;
    // Polled while the transfer runs (at least about once a second, also while
    // the server is silent); true abandons the fetch. A fetch is abandoned the
    // same way once the program is asked to end (quitRequested()).
    std::function<bool()> cancelled;
};

enum class PageEnd {
    Complete,   // the whole body arrived (whatever the HTTP status)
    Stopped,    // `maxBytes` or `enough` ended the reading
    Cancelled,  // `cancelled` said so; the body is empty
    Failed,     // no connection, time-out, broken transfer: the body holds what had arrived
    TooLarge,   // longer than `capBytes`; the body is empty
};

struct PageResult {
    QByteArray body;
    PageEnd end = PageEnd::Failed;
    // Failed because the server did not answer in time: no connection, no
    // byte for the time-out, or the deadline passed.
    bool timedOut = false;
    // The last answer's HTTP status (after redirects); 0 when none came.
    long httpStatus = 0;
};

// Why a fetch capped at `capBytes` gave no usable answer, in words for the
// log ("larger than N bytes", "no answer in time", "HTTP 404", ...); empty when
// the whole body came with a 2xx status. What the body must hold is the
// caller's to check.
QString pageFailure(const PageResult& page, qsizetype capBytes);

// One GET with the cache bypassed, redirects followed (HTTP and HTTPS only), no
// look at the HTTP status, every byte of the body kept. Blocks until done.
PageResult fetchPage(const PageRequest& request);

// What a fetch of Get_page_result() asks for.
enum class AnswerKind {
    Page,  // a page or file of the service: any type
    Json,  // an answer of the service's API: asked for as JSON
};

// The body of `url`, or the empty text when nothing arrived. `proxy` is used as
// a named proxy when settings.proxy_using is on and it is not empty; otherwise
// the environment's proxy settings apply. User agent and time-out come from
// `settings`. A transfer that breaks off returns what had arrived by then; an
// answer over `capBytes` gives the empty text, and so does one still running at
// the deadline (three times the time-out). The service's referrer goes with it.
QByteArray Get_page(const QString& url, const QString& proxy, const TAppSettings& settings,
                    qsizetype capBytes = kPageCapBytes);
// The same fetch with its end; `cancelled` as in PageRequest.
PageResult Get_page_result(const QString& url, const QString& proxy, const TAppSettings& settings,
                           qsizetype capBytes, std::function<bool()> cancelled, AnswerKind kind = AnswerKind::Page);
