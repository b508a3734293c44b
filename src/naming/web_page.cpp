#include "naming/web_page.h"

#include "core/quit_request.h"
#include "naming/curl_http.h"
#include "naming/proxy_string.h"
#include "settings/app_settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyFree>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

void initialiseCurlOnce()
{
    // curl_global_init is not thread-safe itself, and the title lookup fetches
    // from a worker thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

struct Transfer {
    const PageRequest* request = nullptr;
    std::chrono::seconds idleLimit{1};
    QByteArray body;
    Clock::time_point lastByte;
    bool stopped = false;
    bool cancelled = false;
    bool tooLarge = false;
    bool idle = false;  // the server fell silent mid-body
};

bool askCancelled(Transfer& transfer)
{
    if (!transfer.cancelled &&
        (quitRequested() || (transfer.request->cancelled && transfer.request->cancelled())))
        transfer.cancelled = true;
    return transfer.cancelled;
}

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const PageRequest& request = *transfer.request;
    if (request.capBytes > 0 && transfer.body.size() + qsizetype(bytes) > request.capBytes) {
        transfer.tooLarge = true;
        transfer.body.clear();
        return 0;
    }
    // Every byte, zero bytes included, stays in the body.
    transfer.body.append(data, static_cast<qsizetype>(bytes));
    transfer.lastByte = Clock::now();
    if (request.maxBytes > 0 && transfer.body.size() >= request.maxBytes) {
        transfer.body.truncate(request.maxBytes);
        transfer.stopped = true;
    } else if (request.enough && request.enough(transfer.body)) {
        transfer.stopped = true;
    }
    if (transfer.stopped || askCancelled(transfer))
        return 0;  // anything but `bytes` ends the transfer
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (askCancelled(transfer))
        return 1;
    // libcurl's low-speed check averages over its last five seconds, so a
    // server that falls silent mid-body would get that much longer than the
    // time-out; the silence since the last byte is what counts.
    if (!transfer.body.isEmpty() && Clock::now() - transfer.lastByte >= transfer.idleLimit) {
        transfer.idle = true;
        return 1;
    }
    return 0;
}

}  // namespace

QString pageFailure(const PageResult& page, qsizetype capBytes)
{
    switch (page.end) {
    case PageEnd::TooLarge:
        return QStringLiteral("larger than %1 bytes").arg(capBytes);
    case PageEnd::Cancelled:
        return QStringLiteral("cancelled");
    case PageEnd::Failed:
        return page.timedOut ? QStringLiteral("no answer in time") : QStringLiteral("no connection");
    case PageEnd::Complete:
    case PageEnd::Stopped:
        break;
    }
    if (page.httpStatus < 200 || page.httpStatus > 299)
        return QStringLiteral("HTTP %1").arg(page.httpStatus);
    return {};
}

PageResult fetchPage(const PageRequest& request)
{
    PageResult result;
    if (request.url.isEmpty())
        return result;
    initialiseCurlOnce();
    const EasyHandle handle(curl_easy_init());
    if (!handle)
        return result;
    CURL* const curl = handle.get();

    const QByteArray url = request.url.toUtf8();
    const QByteArray agent = request.userAgent.toUtf8();
    const QByteArray referer = request.referer.toUtf8();
    const QByteArray proxy = curlProxyAddress(request.proxy);
    // To libcurl 0 means no limit at all, and the descriptor fetch holds the
    // window until it ends.
    const long timeout = std::max(1, request.timeoutSeconds);

    // Always from the server: a cached descriptor may name a stream that is gone.
    const HeaderList headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    const QByteArray accept = "Accept: " + request.accept;
    if (headers) {
        curl_slist_append(headers.get(), "Pragma: no-cache");  // appends to the list it is given
        if (!request.accept.isEmpty())
            curl_slist_append(headers.get(), accept.constData());
    }

    Transfer transfer;
    transfer.request = &request;
    transfer.idleLimit = std::chrono::seconds(timeout);

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    if (!referer.isEmpty())
        curl_easy_setopt(curl, CURLOPT_REFERER, referer.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    restrictToHttp(curl);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    // A receive time-out, not a limit on the whole fetch: the transfer ends when
    // no byte came for `timeout` seconds, here while waiting for the answer,
    // in onProgress once the body has begun.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    const long deadline = request.deadlineSeconds > 0 ? request.deadlineSeconds : 3 * timeout;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, deadline);
    // An answer that announces more than the cap is refused before its body.
    if (request.capBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.capBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (!request.proxy.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        // A named proxy takes every address: libcurl would otherwise let the
        // environment's no_proxy list go around it.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    } else if (request.fallback == ProxyFallback::Direct) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");  // also ignores the environment's proxy
    }

    const CURLcode code = curl_easy_perform(curl);
    if (transfer.cancelled) {
        result.end = PageEnd::Cancelled;
        return result;
    }
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.end = PageEnd::TooLarge;
        return result;
    }
    result.body = std::move(transfer.body);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    if (transfer.stopped)
        result.end = PageEnd::Stopped;
    else
        result.end = code == CURLE_OK ? PageEnd::Complete : PageEnd::Failed;
    result.timedOut = transfer.idle || code == CURLE_OPERATION_TIMEDOUT;
    return result;
}

PageResult Get_page_result(const QString& url, const QString& proxy, const TAppSettings& settings,
                           qsizetype capBytes, std::function<bool()> cancelled, AnswerKind kind)
{
    PageRequest request;
    request.url = url;
    if (settings.proxy_using)
        request.proxy = proxy;
    request.fallback = ProxyFallback::Environment;
    request.userAgent = settings.user_agent;
    request.referer = settings.serviceReferer();
    if (kind == AnswerKind::Json)
        request.accept = "application/json";
    request.timeoutSeconds = settings.get_name_timeout;
    request.capBytes = capBytes;
    request.cancelled = std::move(cancelled);
    return fetchPage(request);
}

QByteArray Get_page(const QString& url, const QString& proxy, const TAppSettings& settings, qsizetype capBytes)
{
    return Get_page_result(url, proxy, settings, capBytes, {}).body;
}
