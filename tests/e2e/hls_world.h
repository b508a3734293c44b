#pragma once

#include "fake_service.h"
#include "local_peers.h"

#include <QByteArray>
#include <QString>

// Today's video links as a download meets them, all on 127.0.0.1 and started by
// the test: the fake service for the JSON API, nginx serving an HLS stream below
// /hls/ (also throttled below /slow/hls/ when started with a rate). The stream
// is made by ffmpeg once per test process: a master with two variants (v0, v1),
// an AES-128 one (enc), a fragmented-MP4 one (frag), and two changed copies of
// v1: live (no end list) and broken (its fourth segment is not there).
class HlsWorld {
public:
    static constexpr int kSeconds = 6;

    // Why the world cannot be built here (a missing program), or empty.
    static QString missingReason();
    // How many segments the stream's playlist `name` lists.
    static int segmentCount(const QString& name);

    bool start(int slowRate = 0);
    void stop();

    // nginx's access log from byte `from` on.
    QString accessLog(qsizetype from = 0) const;
    qsizetype accessLogSize() const;

    QString playlist(bool slow = false, const QString& name = QStringLiteral("master.m3u8")) const;
    QString videoLink(const QString& id, const QString& query = {}) const;

    // regexp.txt: today's video links on the fake service's host, numeric
    // embeds and shorts too.
    QByteArray patternFile() const;
    // kovinta.ini pointing at the fake service, with `more` in [Main].
    QByteArray settings(const QByteArray& more = {}) const;

    peers::PeerDir dir;
    FakeService service;
    peers::Nginx nginx;
};
