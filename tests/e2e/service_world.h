#pragma once

#include "fake_service.h"
#include "local_peers.h"

#include <QByteArray>
#include <QString>

// The service as a download meets it, all on 127.0.0.1 and started by the test:
// the fake service for track descriptors and the not-found placeholder, nginx
// for the media over HTTP (also throttled below /slow/) and RTMP. The settings
// text and the pattern file point Kovinta at them.
class ServiceWorld final {
public:
    // Why the world cannot be built here (a missing program), or empty.
    static QString missingReason();
    // Starts both servers; on failure `error()` says why.
    bool start();
    void stop();
    QString error() const { return m_error; }

    FakeService& service() { return m_service; }
    peers::Nginx& nginx() { return m_nginx; }
    const peers::PeerDir& dir() const { return m_dir; }

    // A track id as the service makes them: 32 lower-case letters and digits.
    static QString trackId(int n);

    // The four kinds of link for track `id`.
    QString trackPageLink(const QString& id) const;
    QString descriptorLink(const QString& id) const;
    QString httpLink(const QString& id, bool slow = false) const;  // a direct media file
    QString rtmpLink(const QString& id) const;

    // Media for track `id`: `bytes` as the HTTP file; the test video as the RTMP stream.
    void putHttpMedia(const QString& id, const QByteArray& bytes) const;
    bool putRtmpMedia(const QString& id) const;
    // The track's descriptor at the fake service naming `address`.
    void putDescriptor(const QString& id, const QString& address) const { m_service.putDescriptor(id, address); }

    // regexp.txt: the service's four patterns for these hosts and ports.
    QByteArray patternFile() const;
    // The [Service] section of kovinta.ini for the fake service.
    QByteArray serviceSection() const;

private:
    peers::PeerDir m_dir;
    FakeService m_service;
    peers::Nginx m_nginx;
    QString m_error;
};
