#pragma once

#include "download/segment_fetcher.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

struct evp_cipher_ctx_st;

// One HLS segment written to its file in the partial folder as it arrives,
// decrypted on the way when the stream is AES-128 encrypted. The bytes go to
// "NAME.tmp" and take the name only once the segment is whole (and, when
// encrypted, its padding checked): a stop or a crash mid-segment never leaves
// a file that counts as saved. Destroyed unfinished, it removes what it wrote.
// A body that does not begin as media does (an MPEG-TS packet, an MP4 box, an
// ID3 tag of packed audio) is rejected: a server's error page sent with 200
// is not saved as video.
class SegmentFile final : public BodySink {
public:
    // `key` and `iv` both empty: the segment is not encrypted; else both
    // must have 16 bytes. `whole` runs once
    // the file has its name.
    SegmentFile(const QString& path, const QByteArray& key, const QByteArray& iv, std::function<void()> whole);
    ~SegmentFile() override;
    SegmentFile(const SegmentFile&) = delete;
    SegmentFile& operator=(const SegmentFile&) = delete;

    QString write(QByteArrayView bytes) override;
    QString finish() override;
    bool answerRejected() const override { return m_rejected; }

private:
    QString writeOut(const unsigned char* bytes, qsizetype size);
    QString checkMedia(const unsigned char* bytes, qsizetype size, bool last);

    QString m_path;
    QFile m_file;
    QString m_error;  // the file could not be opened, or the key was unusable
    std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> m_cipher;
    QByteArray m_plain;  // decryption's output buffer, reused
    std::function<void()> m_whole;
    QByteArray m_head;      // the first plain bytes, until they show the segment is media
    bool m_media = false;   // they did
    bool m_rejected = false;
    bool m_finished = false;
};
