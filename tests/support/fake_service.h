#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The video service played by tests/e2e/fake_service.py on 127.0.0.1: started by
// a test, stopped by it (by process id) or when the object goes; it dies with the
// test process too, should a test crash. Files put below root() are served as
// they are; see the script for the paths with a behaviour of their own
// (/echo-headers, /redirect/, /hold/, /cut/), and stallPort() for a server that
// accepts and never answers.
class FakeService final {
public:
    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Empty when the service can run here (it needs python3).
    static QString missingReason();

    bool start();
    void stop();
    // What the script printed (on a failed start, why).
    QString output() const;

    int port() const { return m_port; }
    int stallPort() const { return m_stallPort; }
    // "127.0.0.1:PORT", as the descriptor host and the site host are set.
    QString host() const;
    QString stallHost() const;
    // "http://127.0.0.1:PORT/" followed by `path`.
    QString url(const QString& path) const;
    // The address of the service's placeholder for a missing file, on this host.
    QString notFoundUrl() const { return url(QStringLiteral("not_found.flv")); }

    QString root() const { return m_root; }
    // Serves `bytes` at /`path` from now on.
    void putFile(const QString& path, const QByteArray& bytes) const;
    // A descriptor at /ID.xml naming `address`, and a track-info page at
    // /trackinfo/ID.html titled `title`.
    void putDescriptor(const QString& id, const QString& address) const;
    void putTrackInfo(const QString& id, const QString& title) const;
    static QByteArray descriptorText(const QString& address);
    static QByteArray trackInfoText(const QString& title);

    // The JSON API of today's video links: "http://127.0.0.1:PORT/api/", as the
    // api prefix is set.
    QString apiPrefix() const { return url(QStringLiteral("api/")); }
    // The stream options of video `id`: `json` as it stands (an error object, a
    // broken text); optionally only for the private token `token`, and answered
    // after `delaySeconds`.
    void putVideoOptions(const QString& id, const QByteArray& json, const QString& token = {},
                         int delaySeconds = 0) const;
    // Options naming `playlist` as the HLS stream (beside an MP4 address, as the
    // service lists its formats), and the video information with `title` and
    // `duration`.
    void putVideo(const QString& id, const QString& playlist, const QString& title, double duration,
                  const QString& token = {}) const;
    static QByteArray videoOptionsText(const QString& playlist);
    // A list of videos: `json` answers API + `path` + "?page=N&format=json"
    // (`page` 0: the address without a page, a series' information).
    void putListPage(const QString& path, int page, const QByteArray& json) const;
    QString listPageUrl(const QString& path, int page) const;

    // One "METHOD PATH USER-AGENT" line per request served so far.
    QStringList requests() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_root;
    QString m_log;
    QString m_startOutput;
    int m_port = 0;
    int m_stallPort = 0;
};
