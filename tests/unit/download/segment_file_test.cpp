#include "core/read_limits.h"
#include "download/segment_file.h"

#include "qstring_printing.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Qt::Literals::StringLiterals;

const QByteArray kKey = "0123456789abcdef";
const QByteArray kIv = "fedcba9876543210";

QByteArray encrypt(const QByteArray& plain)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey.constData()),
                       reinterpret_cast<const unsigned char*>(kIv.constData()));
    EVP_EncryptUpdate(context, bytes, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context, bytes + written, &last);
    EVP_CIPHER_CTX_free(context);
    out.truncate(written + last);
    return out;
}

QByteArray somePlainBytes()
{
    QByteArray plain("\x47", 1);  // an MPEG-TS packet's sync byte
    for (int i = 1; i < 1000; ++i)
        plain += static_cast<char>(i * 37 % 251);
    return plain;
}

// Feeds `body` in pieces of `piece` bytes; the first error, or empty.
QString feed(SegmentFile& file, const QByteArray& body, qsizetype piece)
{
    for (qsizetype at = 0; at < body.size(); at += piece)
        if (QString error = file.write(QByteArrayView(body).sliced(at, std::min(piece, body.size() - at)));
            !error.isEmpty())
            return error;
    return {};
}

QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Plain and encrypted segments arrive in pieces of any size: the file gets its
// name only at the end, with the plain bytes.
TEST(SegmentFile, StreamsPiecesIntoTheFileAndNamesItWhenWhole)
{
    const QByteArray plain = somePlainBytes();
    const QByteArray cipher = encrypt(plain);
    for (const bool encrypted : {false, true}) {
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(16), qsizetype(33), qsizetype(4096)}) {
            SCOPED_TRACE(std::to_string(piece) + (encrypted ? " encrypted" : " plain"));
            const QString dir = test_env::freshDir(u"segment"_s);
            const QString path = dir + u"/00003.ts"_s;
            int whole = 0;
            SegmentFile file(path, encrypted ? kKey : QByteArray(), encrypted ? kIv : QByteArray(), [&] { ++whole; });
            ASSERT_EQ(feed(file, encrypted ? cipher : plain, piece), QString());
            EXPECT_EQ(namesIn(dir), QStringList{u"00003.ts.tmp"_s});
            ASSERT_EQ(file.finish(), QString());
            EXPECT_EQ(whole, 1);
            EXPECT_EQ(namesIn(dir), QStringList{u"00003.ts"_s});
            EXPECT_EQ(test_env::readFile(path), plain);
        }
    }
}

// What fails leaves no file: a segment dropped midway (an attempt that failed,
// a cancel), damaged encryption, a key of the wrong size.
TEST(SegmentFile, WhatFailsLeavesNothing)
{
    const QByteArray cipher = encrypt(somePlainBytes());
    const QString dir = test_env::freshDir(u"segment-fails"_s);
    const QString path = dir + u"/00000.ts"_s;
    int whole = 0;
    const auto counted = [&] { ++whole; };
    {
        SegmentFile dropped(path, {}, {}, counted);
        ASSERT_EQ(feed(dropped, "\x47 some bytes", 4), QString());
    }
    EXPECT_EQ(namesIn(dir), QStringList());
    {
        QByteArray damaged = cipher;
        damaged[damaged.size() - 1] = static_cast<char>(damaged.back() ^ 0x5a);  // breaks the padding
        SegmentFile file(path, kKey, kIv, counted);
        ASSERT_EQ(feed(file, damaged, 100), QString());
        EXPECT_EQ(file.finish(), u"cannot be decrypted"_s);
    }
    EXPECT_EQ(namesIn(dir), QStringList());
    {
        SegmentFile file(path, kKey.left(15), kIv, counted);
        EXPECT_EQ(file.write(cipher), u"cannot be decrypted"_s);
        EXPECT_EQ(file.finish(), u"cannot be decrypted"_s);
    }
    EXPECT_EQ(namesIn(dir), QStringList());
    EXPECT_EQ(whole, 0);
}

// Only media is saved: an answer that is not (an error page sent with 200, an
// empty body, a damaged encrypted one) is rejected, so that it is tried again.
TEST(SegmentFile, WhatIsNotMediaIsRejected)
{
    const QString dir = test_env::freshDir(u"segment-media"_s);
    const QString path = dir + u"/00000.ts"_s;
    const struct {
        QByteArray body;
        bool media;
    } cases[] = {
        {QByteArray("\x47\x40\x00\x10", 4) + QByteArray(184, '\xff'), true},   // MPEG-TS
        {QByteArray("\0\0\0\x18styp", 8) + QByteArray(16, '\0'), true},        // fragmented MP4
        {QByteArray("\0\0\0\x20" "ftypisom", 12), true},                     // MP4
        {"ID3\x04\0\0\0\0\0\x3f", true},                                    // packed audio
        {"<!DOCTYPE html><html><body>Access denied</body></html>", false},
        {"\x47", true},  // one byte, but the right one
        {"", false},
        {"{\"error\": 403}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.left(12).toStdString());
        {
            SegmentFile file(path, {}, {}, {});
            QString error = feed(file, c.body, 3);
            if (error.isEmpty())
                error = file.finish();
            EXPECT_EQ(error.isEmpty(), c.media) << error.toStdString();
            EXPECT_EQ(file.answerRejected(), !c.media);
            if (!c.media) {
                EXPECT_TRUE(error.startsWith(u"not a media segment ("_s)) << error.toStdString();
            }
        }
        EXPECT_EQ(QFileInfo::exists(path), c.media);
        QFile::remove(path);
    }
    // Encrypted: the check is of what it decrypts to.
    SegmentFile file(path, kKey, kIv, {});
    EXPECT_FALSE(feed(file, encrypt("<html>Forbidden</html>"), 5).isEmpty() && file.finish().isEmpty());
    EXPECT_TRUE(file.answerRejected());
}

TEST(SegmentFile, AFolderThatCannotBeWrittenIsSaid)
{
    SegmentFile file(u"/nonexistent-folder/00000.ts"_s, {}, {}, {});
    const QString error = file.write("\x47 bytes");
    EXPECT_TRUE(error.startsWith(u"/nonexistent-folder/00000.ts.tmp: "_s)) << error.toStdString();
    EXPECT_EQ(file.finish(), error);
}

// A segment's limit: four times what the announced rate allows for its
// length, never below the least nor above the most.
TEST(SegmentByteLimit, FollowsTheRateWithHeadroomWithinBounds)
{
    const struct {
        qint64 bitsPerSecond;
        double seconds;
        qint64 limit;
    } cases[] = {
        {0, 4, kMaxSegmentBytes},                   // no rate named
        {8'000'000, 0, kMaxSegmentBytes},           // no length
        {400'000, 2, kMinSegmentCapBytes},          // 100 kB expected
        {8'000'000, 4, 16'000'000},                 // 4 MB expected
        {20'000'000, 10, kMaxSegmentBytes},         // 25 MB expected, 100 MB allowed
        {std::numeric_limits<qint64>::max(), 1e300, kMaxSegmentBytes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segmentByteLimit(c.bitsPerSecond, c.seconds), c.limit) << c.bitsPerSecond << " " << c.seconds;
}

}  // namespace
