// Page fetches over the real libcurl against the fake service on 127.0.0.1, and
// through tinyproxy (HTTP) and dante (SOCKS4), all started and stopped here.
#include "fake_service.h"
#include "local_peers.h"
#include "qstring_printing.h"
#include "random_bytes.h"
#include "test_environment.h"
#include "wait_until.h"

#include "download/link_resolver.h"
#include "download/track_descriptor.h"
#include "naming/proxy_string.h"
#include "naming/web_page.h"
#include "settings/app_settings.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace Qt::Literals::StringLiterals;

int openDescriptors()
{
    return static_cast<int>(
        QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

class PageFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString reason = FakeService::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        // Each test says itself which proxy of the environment applies.
        test_env::unsetProxyVariables();
        ASSERT_TRUE(service.start()) << service.output().toStdString();
        settings.user_agent = u"Kovinta-test/1.0 (fetch)"_s;
        settings.get_name_timeout = 1;
    }

    void TearDown() override
    {
        test_env::unsetProxyVariables();
        service.stop();
    }

    QByteArray get(const QString& path) const
    {
        return Get_page(service.url(path), Proxy_string(settings), settings, kJsonCapBytes);
    }

    // The fetch of the title lookup: straight to the server, stopping early.
    PageRequest lookup(const QString& url) const
    {
        PageRequest request;
        request.url = url;
        request.fallback = ProxyFallback::Direct;
        request.userAgent = settings.user_agent;
        request.timeoutSeconds = 60;  // a broken stop condition would show as a failed fetch, not a pass
        return request;
    }

    bool requested(const QString& path) const
    {
        for (const QString& line : service.requests())
            if (line.startsWith(u"GET /"_s + path + u' '))
                return true;
        return false;
    }

    FakeService service;
    TAppSettings settings;
};

TEST_F(PageFetch, BodiesComeBackWholeWhateverTheStatus)
{
    QByteArray zeros = randomBytes(3000);
    for (const qsizetype at : {0, 1, 1023, 1024, 1025, 2047, 2999})
        zeros[at] = '\0';
    const QByteArray descriptor = FakeService::descriptorText(u"rtmp://127.0.0.1:1935/vod/mp4:x.mp4"_s);
    service.putFile(u"1.xml"_s, descriptor);
    service.putFile(u"zeros.bin"_s, zeros);
    service.putFile(u"exact.bin"_s, randomBytes(1024));
    service.putFile(u"big.bin"_s, randomBytes(6 * 1024 * 1024 + 7));
    service.putFile(u"empty.xml"_s, QByteArray());

    struct Case {
        QString path;
        QByteArray body;
    } const cases[] = {
        {u"1.xml"_s, descriptor},
        // Mended: the old reader cut every 1024-byte chunk at its first zero byte.
        {u"zeros.bin"_s, zeros},
        {u"exact.bin"_s, randomBytes(1024)},
        {u"big.bin"_s, randomBytes(6 * 1024 * 1024 + 7)},
        // The status is not looked at: the error page is the text.
        {u"missing.xml"_s,
         "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>"},
        {u"redirect/1.xml"_s, descriptor},
        {u"empty.xml"_s, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray body = get(c.path);
        EXPECT_EQ(body.size(), c.body.size());
        EXPECT_TRUE(body == c.body);
    }
}

// As a browser on the service's site asks: its agent, the site as the Referer,
// and JSON of the API.
TEST_F(PageFetch, SendsTheAgentTheRefererAndBypassesCaches)
{
    settings.site_host = u"rutube.ru"_s;
    const QString headers = QString::fromUtf8(get(u"echo-headers"_s));
    EXPECT_TRUE(headers.contains(u"User-Agent: Kovinta-test/1.0 (fetch)\n"_s)) << headers.toStdString();
    EXPECT_TRUE(headers.contains(u"Referer: https://rutube.ru/\n"_s)) << headers.toStdString();
    EXPECT_TRUE(headers.contains(u"Cache-Control: no-cache\n"_s)) << headers.toStdString();
    EXPECT_TRUE(headers.contains(u"Pragma: no-cache\n"_s)) << headers.toStdString();
    EXPECT_FALSE(headers.contains(u"Accept: application/json"_s)) << headers.toStdString();

    const PageResult api = Get_page_result(service.url(u"echo-headers"_s), {}, settings, kJsonCapBytes, {}, AnswerKind::Json);
    const QString apiHeaders = QString::fromUtf8(api.body);
    EXPECT_TRUE(apiHeaders.contains(u"Accept: application/json\n"_s)) << apiHeaders.toStdString();
    EXPECT_TRUE(apiHeaders.contains(u"Referer: https://rutube.ru/\n"_s)) << apiHeaders.toStdString();
}

TEST_F(PageFetch, FailuresGiveTheEmptyText)
{
    EXPECT_TRUE(Get_page(QString(), QString(), settings).isEmpty());
    // Refused: nothing listens there.
    EXPECT_TRUE(Get_page(u"http://127.0.0.1:%1/1.xml"_s.arg(peers::freePort()), QString(), settings).isEmpty());
    // A server that takes the connection and never answers: the receive time-out ends it.
    EXPECT_TRUE(Get_page(u"http://%1/1.xml"_s.arg(service.stallHost()), QString(), settings).isEmpty());
    // HTTP and HTTPS only: a descriptor address never reads a local file.
    EXPECT_TRUE(Get_page(u"file:///etc/hostname"_s, QString(), settings).isEmpty());
}

// Only a server that is silent counts as "did not answer in time"; one that
// refuses the connection or answers does not.
TEST_F(PageFetch, ATimedOutFetchSaysSo)
{
    service.putFile(u"1.xml"_s, "<track/>");
    const struct {
        const char* what;
        QString url;
        bool timedOut;
    } cases[] = {
        {"silent server", u"http://%1/1.xml"_s.arg(service.stallHost()), true},
        {"refused", u"http://127.0.0.1:%1/1.xml"_s.arg(peers::freePort()), false},
        {"answered", u"http://%1/1.xml"_s.arg(service.host()), false},
        {"not found", u"http://%1/none.xml"_s.arg(service.host()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Get_page_result(c.url, QString(), settings, kPageCapBytes, {}).timedOut, c.timedOut);
    }
}

TEST_F(PageFetch, ATransferThatBreaksOffKeepsWhatArrived)
{
    const QByteArray descriptor = FakeService::descriptorText(u"http://127.0.0.1/x.flv"_s);
    service.putFile(u"1.xml"_s, descriptor);
    // The server goes silent mid-body: the receive time-out, counted from the
    // last byte, ends it.
    EXPECT_EQ(get(u"hold/1.xml"_s), descriptor);
    // The server closes the connection before the announced length.
    PageRequest request = lookup(service.url(u"cut/1.xml"_s));
    const PageResult cut = fetchPage(request);
    EXPECT_EQ(cut.end, PageEnd::Failed);
    EXPECT_EQ(cut.body, descriptor);
}

TEST_F(PageFetch, StopsOnceEnoughArrived)
{
    const QByteArray page = FakeService::trackInfoText(u"A title"_s);
    service.putFile(u"page.html"_s, page);
    // The title has arrived and the server keeps the connection open.
    PageRequest request = lookup(service.url(u"hold/page.html"_s));
    request.enough = [](const QByteArray& received) { return received.contains("</title>"); };
    const PageResult titled = fetchPage(request);
    EXPECT_EQ(titled.end, PageEnd::Stopped);
    EXPECT_EQ(titled.body, page);

    // A byte limit cuts the body to exactly that.
    const QByteArray big = randomBytes(3 * 1024 * 1024);
    service.putFile(u"big.html"_s, big);
    request = lookup(service.url(u"big.html"_s));
    request.maxBytes = 256 * 1024;
    const PageResult limited = fetchPage(request);
    EXPECT_EQ(limited.end, PageEnd::Stopped);
    EXPECT_TRUE(limited.body == big.left(256 * 1024));

    request.maxBytes = 0;
    EXPECT_EQ(fetchPage(request).end, PageEnd::Complete);
}

TEST_F(PageFetch, AnAnswerThatNeverEndsIsCutOffBySizeAndByTime)
{
    // Over the cap: given up as soon as the excess arrives, the body empty.
    PageRequest request = lookup(service.url(u"endless"_s));
    request.capBytes = kPageCapBytes;
    const PageResult endless = fetchPage(request);
    EXPECT_EQ(endless.end, PageEnd::TooLarge);
    EXPECT_TRUE(endless.body.isEmpty());
    // An answer that announces more than the cap is refused before its body.
    service.putFile(u"big.xml"_s, randomBytes(kPageCapBytes + 1));
    EXPECT_TRUE(Get_page(service.url(u"big.xml"_s), QString(), settings).isEmpty());
    EXPECT_EQ(Get_page(service.url(u"big.xml"_s), QString(), settings, kJsonCapBytes).size(), kPageCapBytes + 1);

    // A byte every half second never trips the time-out between bytes; the
    // deadline ends it, with what had arrived.
    request = lookup(service.url(u"trickle"_s));
    request.timeoutSeconds = 1;
    request.deadlineSeconds = 2;
    const PageResult trickle = fetchPage(request);
    EXPECT_EQ(trickle.end, PageEnd::Failed);
    EXPECT_GE(trickle.body.size(), 2);
    EXPECT_LE(trickle.body.size(), 6);
    // Without a deadline of its own: three times the time-out.
    settings.get_name_timeout = 1;
    const QByteArray descriptor = Get_page(service.url(u"trickle"_s), QString(), settings);
    EXPECT_GE(descriptor.size(), 4);
    EXPECT_LE(descriptor.size(), 8);
}

TEST_F(PageFetch, CancelAbandonsASilentServer)
{
    service.putFile(u"page.html"_s, "<html><head>");
    std::atomic_bool cancel = false;
    std::thread canceller([&] {
        // Once the server holds the fetch (or, should it never get there, after a while).
        for (int i = 0; i < 3000 && !requested(u"hold/page.html"_s); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    PageRequest request = lookup(service.url(u"hold/page.html"_s));
    request.cancelled = [&] { return cancel.load(); };
    const PageResult result = fetchPage(request);
    canceller.join();
    EXPECT_EQ(result.end, PageEnd::Cancelled);
    EXPECT_TRUE(result.body.isEmpty());
}

TEST_F(PageFetch, NoConnectionIsLeftOpen)
{
    service.putFile(u"1.xml"_s, "<x/>");
    ASSERT_EQ(get(u"1.xml"_s), "<x/>");  // libcurl's one-time set-up is done
    const int before = openDescriptors();

    get(u"1.xml"_s);
    get(u"missing.xml"_s);
    get(u"hold/1.xml"_s);
    Get_page(u"http://%1/1.xml"_s.arg(service.stallHost()), QString(), settings);
    Get_page(u"http://127.0.0.1:%1/"_s.arg(peers::freePort()), QString(), settings);
    PageRequest request = lookup(service.url(u"hold/1.xml"_s));
    request.enough = [](const QByteArray&) { return true; };
    fetchPage(request);
    request.enough = {};
    request.cancelled = [] { return true; };
    fetchPage(request);

    EXPECT_EQ(openDescriptors(), before);
}

// A track's descriptor as the engine asks for it: on the resolver's thread.
DescriptorResolution resolveDescriptor(const QString& url, const TAppSettings& settings)
{
    LinkResolver resolver;
    std::optional<DescriptorResolution> result;
    QObject::connect(&resolver, &LinkResolver::descriptorResolved,
                     [&result](const DescriptorResolution& resolution) { result = resolution; });
    resolver.resolveDescriptor(url, settings);
    EXPECT_TRUE(waitUntil([&result] { return result.has_value(); }, 30000)) << url.toStdString();
    return result.value_or(DescriptorResolution{});
}

TEST_F(PageFetch, DescriptorResolution)
{
    service.putDescriptor(u"abc"_s, u"rtmp://127.0.0.1:1935/rutube_vod_2/mp4:dir/x.mp4"_s);
    const DescriptorResolution found = resolveDescriptor(descriptorUrl(service.host(), u"abc"_s), settings);
    EXPECT_EQ(found.end, ResolutionEnd::Found);
    EXPECT_EQ(found.descriptor.scheme, StreamScheme::Rtmp);
    EXPECT_EQ(found.descriptor.address, u"rtmp://127.0.0.1:1935/rutube_vod_2/mp4:dir/x.mp4"_s);
    EXPECT_EQ(found.descriptor.debugEntries.size(), 2);

    service.putDescriptor(u"gone"_s, service.notFoundUrl());
    EXPECT_EQ(resolveDescriptor(descriptorUrl(service.host(), u"gone"_s), settings).descriptor.address,
              service.notFoundUrl());

    // A missing descriptor's error page has no address, but it was fetched.
    const DescriptorResolution missing = resolveDescriptor(descriptorUrl(service.host(), u"none"_s), settings);
    EXPECT_EQ(missing.end, ResolutionEnd::NotFound);
    EXPECT_EQ(missing.descriptor.scheme, StreamScheme::None);
    EXPECT_EQ(missing.descriptor.debugEntries.size(), 2);

    // A descriptor host that never answers: nothing, not even a debug line.
    const DescriptorResolution silent = resolveDescriptor(descriptorUrl(service.stallHost(), u"abc"_s), settings);
    EXPECT_EQ(silent.end, ResolutionEnd::TimedOut);
    EXPECT_TRUE(silent.descriptor.address.isEmpty());
    EXPECT_TRUE(silent.descriptor.debugEntries.isEmpty());
}

class ProxiedFetch : public PageFetch {
protected:
    void SetUp() override
    {
        PageFetch::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        service.putFile(u"p.xml"_s, "<proxied/>");
    }

    peers::PeerDir dir;
};

TEST_F(ProxiedFetch, NamedHttpProxy)
{
    if (const QString reason = peers::Tinyproxy::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Tinyproxy proxy;
    ASSERT_TRUE(proxy.start(dir)) << proxy.log().toStdString();
    settings.proxy_using = true;
    settings.proxy_type = false;
    settings.proxy_address = u"127.0.0.1"_s;
    settings.proxy_port = static_cast<quint16>(proxy.port());
    // A named proxy takes every address, whatever the environment exempts.
    qputenv("no_proxy", "127.0.0.1,localhost");

    EXPECT_EQ(get(u"p.xml"_s), "<proxied/>");
    EXPECT_TRUE(proxy.log().contains(u"GET "_s + service.url(u"p.xml"_s))) << proxy.log().toStdString();
    proxy.stop();
}

TEST_F(ProxiedFetch, NamedSocks4Proxy)
{
    if (const QString reason = peers::Dante::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Dante socks;
    ASSERT_TRUE(socks.start(dir)) << socks.log().toStdString();
    settings.proxy_using = true;
    settings.proxy_type = true;
    settings.proxy_address = u"127.0.0.1"_s;
    settings.proxy_port = static_cast<quint16>(socks.port());
    ASSERT_TRUE(Proxy_string(settings).startsWith(u"socks="_s));

    // dante allows SOCKS v4 only, so an answer proves the protocol too.
    EXPECT_EQ(get(u"p.xml"_s), "<proxied/>");
    // dante logs a relayed connection as "tcp/connect [: client proxy -> proxy-side target".
    const QString log = socks.log();
    const qsizetype at = log.indexOf(u"tcp/connect [: "_s);
    ASSERT_GE(at, 0) << log.toStdString();
    const QString entry = log.mid(at, log.indexOf(u'\n', at) - at);
    EXPECT_TRUE(entry.endsWith(u" 127.0.0.1.%1"_s.arg(service.port()))) << log.toStdString();
    socks.stop();
}

TEST_F(ProxiedFetch, WithoutANamedProxyTheEnvironmentDecides)
{
    if (const QString reason = peers::Tinyproxy::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Tinyproxy proxy;
    ASSERT_TRUE(proxy.start(dir)) << proxy.log().toStdString();
    qputenv("http_proxy", u"http://127.0.0.1:%1"_s.arg(proxy.port()).toUtf8());
    const auto viaProxy = [&](const QString& path) { return proxy.log().contains(u"GET "_s + service.url(path)); };

    // Proxy off: a proxy text the caller still passes is not used, the environment's proxy is.
    service.putFile(u"env.xml"_s, "<env/>");
    settings.proxy_using = false;
    EXPECT_EQ(Get_page(service.url(u"env.xml"_s), u"http://127.0.0.1:%1"_s.arg(peers::freePort()), settings),
              "<env/>");
    EXPECT_TRUE(viaProxy(u"env.xml"_s)) << proxy.log().toStdString();

    // Proxy on without a proxy text: the environment still decides.
    service.putFile(u"env2.xml"_s, "<env2/>");
    settings.proxy_using = true;
    EXPECT_EQ(Get_page(service.url(u"env2.xml"_s), QString(), settings), "<env2/>");
    EXPECT_TRUE(viaProxy(u"env2.xml"_s)) << proxy.log().toStdString();

    // The environment's exemptions apply to its proxy.
    service.putFile(u"exempt.xml"_s, "<exempt/>");
    qputenv("no_proxy", "127.0.0.1");
    EXPECT_EQ(Get_page(service.url(u"exempt.xml"_s), QString(), settings), "<exempt/>");
    EXPECT_FALSE(viaProxy(u"exempt.xml"_s)) << proxy.log().toStdString();
    qunsetenv("no_proxy");

    // The title lookup's direct fetch ignores the environment.
    service.putFile(u"direct.xml"_s, "<direct/>");
    const PageResult direct = fetchPage(lookup(service.url(u"direct.xml"_s)));
    EXPECT_EQ(direct.body, "<direct/>");
    EXPECT_TRUE(requested(u"direct.xml"_s));
    EXPECT_FALSE(viaProxy(u"direct.xml"_s)) << proxy.log().toStdString();
    proxy.stop();
}

}  // namespace
