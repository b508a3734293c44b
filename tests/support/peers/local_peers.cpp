#include "local_peers.h"

#include "child_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peers {
namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool runToEnd(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool waitForPort(int port)
{
    QDeadlineTimer limit(30000);
    while (!limit.hasExpired()) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(port);
        const bool open = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (open)
            return true;
        QThread::msleep(10);
    }
    return false;
}

QString findProgram(const QString& program)
{
    // Servers live in sbin, which a user's PATH may lack.
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

PeerDir::PeerDir()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/kovinta-peers-XXXXXX"));
    if (::mkdtemp(pattern.data()) != nullptr) {
        ::chmod(pattern.constData(), 0755);
        m_path = QFile::decodeName(pattern);
    }
}

PeerDir::~PeerDir()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

ServerProcess::~ServerProcess()
{
    stop();
}

bool ServerProcess::start(const QString& program, const QStringList& arguments)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    child_process::dieWithTest(*m_process, true);
    m_process->start(program, arguments);
    return m_process->waitForStarted(30000);
}

void ServerProcess::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    const auto pid = static_cast<pid_t>(m_process->processId());
    ::kill(pid, SIGTERM);
    if (!m_process->waitForFinished(10000))
        kill();
    // What the server started and did not take down with it (nginx's workers end
    // on their own a moment after the master).
    ::kill(-pid, SIGKILL);
}

void ServerProcess::kill()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    ::kill(-static_cast<pid_t>(m_process->processId()), SIGKILL);
    m_process->waitForFinished(10000);
}

QString ServerProcess::output() const
{
    return m_process ? QString::fromUtf8(m_process->readAll()) : QString();
}

QString Nginx::missingReason()
{
    if (findProgram(QStringLiteral("nginx")).isEmpty())
        return QStringLiteral("nginx is not installed (Debian package nginx)");
    if (!QFile::exists(QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so")))
        return QStringLiteral("the nginx RTMP module is not installed (Debian package libnginx-mod-rtmp)");
    return {};
}

bool Nginx::start(const PeerDir& dir, int slowRate)
{
    m_httpPort = freePort();
    m_rtmpPort = freePort();
    m_www = dir.file(QStringLiteral("www"));
    m_media = dir.file(QStringLiteral("media"));
    const QString temp = dir.file(QStringLiteral("nginx-temp"));
    for (const QString& folder : {m_www, m_media, temp})
        QDir().mkpath(folder);
    const QString config = QStringLiteral(R"(load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/nginx-error.log info;
events { worker_connections 64; }
http {
    # The connection's number and the request's end and length in seconds:
    # requests of one client that overlap in time came over parallel connections.
    log_format peers '$remote_addr "$request" $status $body_bytes_sent conn=$connection end=$msec took=$request_time';
    access_log %1/nginx-access.log peers;
    client_body_temp_path %2/body;
    proxy_temp_path %2/proxy;
    fastcgi_temp_path %2/fastcgi;
    uwsgi_temp_path %2/uwsgi;
    scgi_temp_path %2/scgi;
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:%3;
        root %4;
        location /slow/ {
            alias %4/;
            limit_rate %6;
        }
        # As the service's video servers answer today: only to a browser
        # coming from the service's site.
        location /guarded/ {
            alias %4/;
            if ($http_referer != "https://rutube.ru/") { return 403; }
            if ($http_user_agent !~ "^Mozilla/5\.0 ") { return 403; }
        }
    }
}
rtmp {
    server {
        listen 127.0.0.1:%5;
        application vod { play %7; }
        application rutube_vod_2 { play %7; }
    }
}
)")
                               .arg(dir.path(), temp)
                               .arg(m_httpPort)
                               .arg(m_www)
                               .arg(m_rtmpPort)
                               .arg(slowRate)
                               .arg(m_media);
    const QString configFile = dir.file(QStringLiteral("nginx.conf"));
    if (!writeText(configFile, config))
        return false;
    // In the foreground, so that the test owns the master process.
    if (!m_server.start(findProgram(QStringLiteral("nginx")),
                        {QStringLiteral("-p"), dir.path(), QStringLiteral("-c"), configFile, QStringLiteral("-e"),
                         dir.file(QStringLiteral("nginx-error.log")), QStringLiteral("-g"),
                         QStringLiteral("daemon off;")}))
        return false;
    return waitForPort(m_httpPort) && waitForPort(m_rtmpPort);
}

QString Nginx::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_httpPort).arg(path);
}

QString Tinyproxy::missingReason()
{
    return findProgram(QStringLiteral("tinyproxy")).isEmpty()
               ? QStringLiteral("tinyproxy is not installed (Debian package tinyproxy)")
               : QString();
}

bool Tinyproxy::start(const PeerDir& dir)
{
    m_port = freePort();
    const QString logs = dir.file(QStringLiteral("tinyproxy-logs"));
    QDir().mkpath(logs);
    ::chmod(QFile::encodeName(logs).constData(), 0777);  // it may log as an unprivileged user
    m_logFile = logs + QStringLiteral("/tinyproxy.log");
    const QString config = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nLogFile \"%2\"\n"
                                          "LogLevel Connect\nMaxClients 10\nAllow 127.0.0.1\n")
                               .arg(m_port)
                               .arg(m_logFile);
    const QString configFile = dir.file(QStringLiteral("tinyproxy.conf"));
    if (!writeText(configFile, config))
        return false;
    if (!m_server.start(findProgram(QStringLiteral("tinyproxy")),
                        {QStringLiteral("-d"), QStringLiteral("-c"), configFile}))
        return false;
    return waitForPort(m_port);
}

QString Tinyproxy::log() const
{
    return readText(m_logFile);
}

QString Dante::missingReason()
{
    return findProgram(QStringLiteral("danted")).isEmpty()
               ? QStringLiteral("the SOCKS server danted is not installed (Debian package dante-server)")
               : QString();
}

bool Dante::start(const PeerDir& dir)
{
    m_port = freePort();
    m_logFile = dir.file(QStringLiteral("danted.log"));
    // Rules keep one keyword a line: dante's parser reads an address up to the line end.
    QString config = QStringLiteral("logoutput: %1\ninternal: 127.0.0.1 port = %2\nexternal: 127.0.0.1\n"
                                    "clientmethod: none\nsocksmethod: none\n")
                         .arg(m_logFile)
                         .arg(m_port);
    if (::geteuid() == 0)
        config += QStringLiteral("user.privileged: root\nuser.unprivileged: nobody\n");
    config += QStringLiteral(
        "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  log: connect disconnect error\n}\n"
        "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n  proxyprotocol: socks_v4\n"
        "  log: connect disconnect error\n}\n");
    const QString configFile = dir.file(QStringLiteral("danted.conf"));
    if (!writeText(configFile, config))
        return false;
    if (!m_server.start(findProgram(QStringLiteral("danted")),
                        {QStringLiteral("-f"), configFile, QStringLiteral("-N"), QStringLiteral("1"),
                         QStringLiteral("-p"), dir.file(QStringLiteral("danted.pid"))}))
        return false;
    return waitForPort(m_port);
}

QString Dante::log() const
{
    return readText(m_logFile);
}

ThrottledRelay::~ThrottledRelay()
{
    stop();
}

bool ThrottledRelay::start(int target, int bytesPerSecond, qint64 cutAfterBytes)
{
    m_target = target;
    m_rate = bytesPerSecond;
    m_cutAfter = cutAfterBytes;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ThrottledRelay::stop()
{
    if (m_thread.joinable()) {
        const char stopByte = 1;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &stopByte, 1);
        m_thread.join();
    }
    for (int* fd : {&m_listener, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void ThrottledRelay::run()
{
    // One connection at a time is all a download tool makes.
    int client = -1;
    int server = -1;
    qint64 passed = 0;  // of the server's bytes, on this connection
    const auto closePair = [&] {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
        client = server = -1;
    };
    constexpr int kChunk = 4096;
    char buffer[kChunk];
    while (true) {
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}, {-1, POLLIN, 0}};
        pollfd more[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        std::vector<pollfd> all(fds, fds + 2);
        if (client >= 0)
            all.insert(all.end(), more, more + 2);
        if (::poll(all.data(), all.size(), -1) < 0)
            continue;
        if (all[0].revents)
            break;
        if (all[1].revents & POLLIN) {
            const int accepted = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                closePair();
                passed = 0;
                client = accepted;
                server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in address = loopback(m_target);
                if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                    closePair();
            }
            continue;
        }
        if (client < 0)
            continue;
        bool closed = false;
        if (all[2].revents) {  // client to server, unthrottled
            const ssize_t n = ::read(client, buffer, kChunk);
            closed = n <= 0 || ::send(server, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n;
        }
        if (!closed && all[3].revents) {  // server to client, a chunk at a time at the rate
            ssize_t n = ::read(server, buffer, kChunk);
            if (m_cutAfter > 0 && n > 0)
                n = static_cast<ssize_t>(std::min<qint64>(n, m_cutAfter - passed));
            passed += std::max<ssize_t>(n, 0);
            closed = n <= 0 || ::send(client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n ||
                     (m_cutAfter > 0 && passed >= m_cutAfter);
            if (!closed)
                std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000LL / std::max(1, m_rate)));
        }
        if (closed)
            closePair();
    }
    closePair();
}

QString ffmpegMissingReason()
{
    if (findProgram(QStringLiteral("ffmpeg")).isEmpty() || findProgram(QStringLiteral("ffprobe")).isEmpty())
        return QStringLiteral("ffmpeg is not installed (Debian package ffmpeg)");
    return {};
}

bool makeMedia(const QString& mp4, const QString& flv, int seconds)
{
    const QString duration = QString::number(seconds);
    return runToEnd(findProgram(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=duration=%1:size=160x120:rate=25").arg(duration),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=duration=%1").arg(duration), QStringLiteral("-c:v"),
                     QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                     QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), mp4}) &&
           runToEnd(findProgram(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-i"), mp4, QStringLiteral("-c"), QStringLiteral("copy"),
                     flv});
}

bool makeHls(const QString& folder, int seconds)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString duration = QString::number(seconds);
    const char* const sizes[] = {"160x120", "320x240"};
    QByteArray master = "#EXTM3U\n#EXT-X-VERSION:3\n";
    for (int variant = 0; variant < 2; ++variant) {
        const QString name = QStringLiteral("v%1").arg(variant);
        // A key frame every second, so that every segment is one second long.
        if (!runToEnd(findProgram(QStringLiteral("ffmpeg")),
                      {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=duration=%1:size=%2:rate=25").arg(duration, QLatin1String(sizes[variant])),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=duration=%1").arg(duration), QStringLiteral("-c:v"),
                       QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                       QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                       QStringLiteral("-shortest"), QStringLiteral("-f"), QStringLiteral("hls"),
                       QStringLiteral("-hls_time"), QStringLiteral("1"), QStringLiteral("-hls_playlist_type"),
                       QStringLiteral("vod"), QStringLiteral("-hls_segment_filename"),
                       folder + QLatin1Char('/') + name + QStringLiteral("_%03d.ts"),
                       folder + QLatin1Char('/') + name + QStringLiteral(".m3u8")}))
            return false;
        master += "#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(200000 * (variant + 1)) +
                  ",RESOLUTION=" + sizes[variant] + "\n" + name.toUtf8() + ".m3u8\n";
    }
    QFile file(folder + QStringLiteral("/master.m3u8"));
    return file.open(QIODevice::WriteOnly) && file.write(master) == master.size();
}

bool makeEncryptedHls(const QString& folder, int seconds)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile key(folder + QStringLiteral("/enc.key"));
    if (!key.open(QIODevice::WriteOnly) || key.write(QByteArray::fromHex("00112233445566778899aabbccddeeff")) != 16)
        return false;
    key.close();
    // No IV line: each segment's sequence number is its IV.
    const QString keyInfo = folder + QStringLiteral("/enc.keyinfo");
    if (!writeText(keyInfo, QStringLiteral("enc.key\n%1/enc.key\n").arg(folder)))
        return false;
    const QString duration = QString::number(seconds);
    return runToEnd(findProgram(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=duration=%1:size=160x120:rate=25").arg(duration),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=duration=%1").arg(duration), QStringLiteral("-c:v"),
                     QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                     QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                     QStringLiteral("-shortest"), QStringLiteral("-f"), QStringLiteral("hls"),
                     QStringLiteral("-hls_time"), QStringLiteral("1"), QStringLiteral("-hls_playlist_type"),
                     QStringLiteral("vod"), QStringLiteral("-hls_key_info_file"), keyInfo,
                     QStringLiteral("-hls_segment_filename"), folder + QStringLiteral("/enc_%03d.ts"),
                     folder + QStringLiteral("/enc.m3u8")});
}

bool makeFragmentedHls(const QString& folder, int seconds)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString duration = QString::number(seconds);
    return runToEnd(findProgram(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=duration=%1:size=160x120:rate=25").arg(duration),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-f"),
                     QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("1"),
                     QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"), QStringLiteral("-hls_segment_type"),
                     QStringLiteral("fmp4"), QStringLiteral("-hls_fmp4_init_filename"), QStringLiteral("frag_init.mp4"),
                     QStringLiteral("-hls_segment_filename"), folder + QStringLiteral("/frag_%03d.m4s"),
                     folder + QStringLiteral("/frag.m3u8")});
}

double probeDuration(const QString& file)
{
    QByteArray output;
    if (!runToEnd(findProgram(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file},
                  &output))
        return -1;
    bool ok = false;
    const double seconds = output.trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

int probeHeight(const QString& file)
{
    QByteArray output;
    if (!runToEnd(findProgram(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=height"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), file},
                  &output))
        return -1;
    bool ok = false;
    const int height = output.trimmed().toInt(&ok);
    return ok ? height : -1;
}

}  // namespace peers

namespace peers {

bool makePicture(const QString& path)
{
    return runToEnd(findProgram(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=64x48"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                     QStringLiteral("-y"), path}) &&
           QFileInfo(path).size() > 0;
}

ProbedFile probeTagsAndCover(const QString& file)
{
    ProbedFile probed;
    QByteArray output;
    if (!runToEnd(findProgram(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format_tags:stream=codec_name:stream_disposition=attached_pic"),
                   QStringLiteral("-of"), QStringLiteral("json"), file},
                  &output))
        return probed;
    const QJsonObject answer = QJsonDocument::fromJson(output).object();
    if (answer.isEmpty())
        return probed;
    probed.read = true;
    const QJsonObject tags = answer.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        probed.tags.insert(it.key(), it.value().toString());
    for (const QJsonValue& stream : answer.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 1)
            probed.coverCodecs << s.value(QStringLiteral("codec_name")).toString();
    }
    return probed;
}

}  // namespace peers
