#include "download/segment_file.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr int kAesBlock = 16;
constexpr qsizetype kHeadBytes = 8;  // enough to tell a segment's kind

// Whether `head` (the first kHeadBytes, or all there is) begins a media segment.
bool beginsMedia(const QByteArray& head)
{
    if (head.startsWith('\x47') || head.startsWith("ID3"))  // MPEG-TS sync byte; packed audio
        return true;
    static const char* const boxes[] = {"ftyp", "styp", "moof", "moov", "sidx", "emsg", "mdat", "free", "prft"};
    const QByteArray type = head.mid(4, 4);
    return std::any_of(std::begin(boxes), std::end(boxes), [&](const char* box) { return type == box; });
}

QString shownStart(const QByteArray& head)
{
    QString shown;
    for (const char c : head)
        shown += c >= 0x20 && c < 0x7f ? QChar::fromLatin1(c) : QChar(u'.');
    return shown;
}

}  // namespace

SegmentFile::SegmentFile(const QString& path, const QByteArray& key, const QByteArray& iv,
                         std::function<void()> whole)
    : m_path(path), m_file(path + QStringLiteral(".tmp")), m_cipher(nullptr, &EVP_CIPHER_CTX_free),
      m_whole(std::move(whole))
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = m_file.fileName() + QStringLiteral(": ") + m_file.errorString();
        return;
    }
    if (key.isEmpty() && iv.isEmpty())
        return;
    // AES-128-CBC with PKCS#7 padding, as HLS encrypts whole segments.
    m_cipher.reset(EVP_CIPHER_CTX_new());
    if (key.size() != kAesBlock || iv.size() != kAesBlock || !m_cipher ||
        EVP_DecryptInit_ex(m_cipher.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        m_error = QStringLiteral("cannot be decrypted");
}

SegmentFile::~SegmentFile()
{
    if (!m_finished)
        m_file.remove();
}

QString SegmentFile::checkMedia(const unsigned char* bytes, qsizetype size, bool last)
{
    if (m_media)
        return {};
    m_head.append(reinterpret_cast<const char*>(bytes), std::min(size, kHeadBytes - m_head.size()));
    if (m_head.size() < kHeadBytes && !last)
        return {};
    m_media = beginsMedia(m_head);
    if (m_media)
        return {};
    m_rejected = true;
    if (m_head.isEmpty())
        return QStringLiteral("not a media segment (empty)");
    return QStringLiteral("not a media segment (it begins \"%1\")").arg(shownStart(m_head));
}

QString SegmentFile::writeOut(const unsigned char* bytes, qsizetype size)
{
    if (QString error = checkMedia(bytes, size, false); !error.isEmpty())
        return error;
    if (size > 0 && m_file.write(reinterpret_cast<const char*>(bytes), size) != size)
        return m_file.fileName() + QStringLiteral(": ") + m_file.errorString();
    return {};
}

QString SegmentFile::write(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return m_error;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!m_cipher)
        return writeOut(in, bytes.size());
    if (m_plain.size() < bytes.size() + kAesBlock)
        m_plain.resize(bytes.size() + kAesBlock);
    auto* out = reinterpret_cast<unsigned char*>(m_plain.data());
    int written = 0;
    if (EVP_DecryptUpdate(m_cipher.get(), out, &written, in, static_cast<int>(bytes.size())) != 1) {
        m_rejected = true;
        return QStringLiteral("cannot be decrypted");
    }
    return writeOut(out, written);
}

QString SegmentFile::finish()
{
    if (!m_error.isEmpty())
        return m_error;
    if (m_cipher) {
        unsigned char last[kAesBlock];
        int written = 0;
        // A damaged or cut answer: its padding does not check out.
        if (EVP_DecryptFinal_ex(m_cipher.get(), last, &written) != 1) {
            m_rejected = true;
            return QStringLiteral("cannot be decrypted");
        }
        if (QString error = writeOut(last, written); !error.isEmpty())
            return error;
    }
    if (QString error = checkMedia(nullptr, 0, true); !error.isEmpty())
        return error;
    if (!m_file.flush())
        return m_file.fileName() + QStringLiteral(": ") + m_file.errorString();
    m_file.close();
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0)
        return m_path + QStringLiteral(": cannot rename");
    m_finished = true;
    if (m_whole)
        m_whole();
    return {};
}
