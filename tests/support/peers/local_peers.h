#pragma once

#include <QProcess>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

// Real servers for the end-to-end tests, each started by a test on 127.0.0.1 in a
// folder of its own and stopped by it (by process id). They die with the test
// process too (PR_SET_PDEATHSIG), should a test crash.
namespace peers {

// A free TCP port on 127.0.0.1 at the moment of asking.
int freePort();
// True once something accepts connections on 127.0.0.1:`port`.
bool waitForPort(int port);
// The full path of `program` on PATH, or empty.
QString findProgram(const QString& program);

// A folder for servers' files that a server dropping its privileges (nginx's
// workers, dante's children) can still read: mode 0755, removed at the end.
class PeerDir final {
public:
    PeerDir();
    ~PeerDir();
    PeerDir(const PeerDir&) = delete;
    PeerDir& operator=(const PeerDir&) = delete;
    const QString& path() const { return m_path; }
    QString file(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

// A server started as a child of the test; stop() ends it (SIGTERM, then SIGKILL)
// and waits for it.
class ServerProcess final {
public:
    ~ServerProcess();
    bool start(const QString& program, const QStringList& arguments);
    void stop();
    void kill();  // SIGKILL to the server's process group, then wait
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString output() const;

private:
    std::unique_ptr<QProcess> m_process;
};

// nginx with the RTMP module: files of `www` over HTTP (also below /slow/ at
// `slowRate` bytes a second, and below /guarded/ only to requests with the
// Referer https://rutube.ru/ and a User-Agent "Mozilla/5.0 ...", else 403), and the folder `media` as the RTMP applications
// "vod" and "rutube_vod_2" (a play path mp4:dir/x.mp4 is media/dir/x.mp4).
class Nginx final {
public:
    static QString missingReason();  // empty when nginx and its RTMP module are installed
    bool start(const PeerDir& dir, int slowRate);
    void stop() { m_server.stop(); }
    void kill() { m_server.kill(); }
    int httpPort() const { return m_httpPort; }
    int rtmpPort() const { return m_rtmpPort; }
    QString www() const { return m_www; }
    QString media() const { return m_media; }
    QString url(const QString& path) const;

private:
    ServerProcess m_server;
    int m_httpPort = 0;
    int m_rtmpPort = 0;
    QString m_www;
    QString m_media;
};

// tinyproxy as an HTTP proxy; its log names every request it forwarded.
class Tinyproxy final {
public:
    static QString missingReason();
    bool start(const PeerDir& dir);
    void stop() { m_server.stop(); }
    int port() const { return m_port; }
    QString log() const;

private:
    ServerProcess m_server;
    int m_port = 0;
    QString m_logFile;
};

// dante as a SOCKS v4 server (v5 is not allowed); its log names every connection.
class Dante final {
public:
    static QString missingReason();
    bool start(const PeerDir& dir);
    void stop() { m_server.stop(); }
    int port() const { return m_port; }
    QString log() const;

private:
    ServerProcess m_server;
    int m_port = 0;
    QString m_logFile;
};

// Forwards TCP connections from its own port to 127.0.0.1:`target`, passing the
// server's bytes on at `bytesPerSecond` so that a tool prints several progress
// lines even for a small file. With `cutAfterBytes` > 0 it drops the connection
// once that many of the server's bytes have passed (a connection that breaks).
class ThrottledRelay final {
public:
    ~ThrottledRelay();
    bool start(int target, int bytesPerSecond, qint64 cutAfterBytes = 0);
    void stop();
    int port() const { return m_port; }

private:
    void run();
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_target = 0;
    int m_rate = 0;
    qint64 m_cutAfter = 0;
    int m_port = 0;
    std::thread m_thread;
};

// A few seconds of test picture and tone, H.264/AAC, made with ffmpeg: `mp4` and
// `flv` are the files to write.
QString ffmpegMissingReason();
bool makeMedia(const QString& mp4, const QString& flv, int seconds);
// An HLS stream of `seconds` in `folder` (created): two variants, 160x120 and
// 320x240, in one-second segments, and master.m3u8 naming both.
bool makeHls(const QString& folder, int seconds);
// An AES-128 encrypted stream of `seconds` in `folder`: enc.m3u8 (a media
// playlist), enc_000.ts ..., and its key enc.key beside them; no IV is given,
// so each segment's sequence number is its IV.
bool makeEncryptedHls(const QString& folder, int seconds);
// A stream of `seconds` in `folder` in fragmented MP4: frag.m3u8 with an
// #EXT-X-MAP of frag_init.mp4, and frag_000.m4s ...
bool makeFragmentedHls(const QString& folder, int seconds);
// The duration ffprobe reads from `file`, or a negative number.
double probeDuration(const QString& file);
// The height of the first video stream ffprobe finds in `file`, or a negative number.
int probeHeight(const QString& file);
// A small still picture made with ffmpeg; the format follows the name's
// extension (.jpg, .png). False when it could not be made.
bool makePicture(const QString& path);
// What ffprobe reads from `file` besides the media: its tags, and the codec of
// each stream marked as an attached picture (the cover).
struct ProbedFile {
    bool read = false;  // ffprobe read the file
    QMap<QString, QString> tags;
    QStringList coverCodecs;
};
ProbedFile probeTagsAndCover(const QString& file);

}  // namespace peers
