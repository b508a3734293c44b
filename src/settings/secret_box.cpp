#include "settings/secret_box.h"

#include "core/app_error.h"
#include "core/messages.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <array>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes the key from memory when it goes out of scope.
struct KeyHolder final {
    Key key{};
    KeyHolder() = default;
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool readKey(const QString& path, Key& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 n = file.read(reinterpret_cast<char*>(key.data()), static_cast<qint64>(key.size()));
    char extra = 0;
    return n == static_cast<qint64>(key.size()) && file.read(&extra, 1) == 0;
}

// Creates the missing folders of `dir` with mode 0700: the key is the user's alone.
bool makePrivateDirs(const QString& dir)
{
    const QString absolute = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

// A new key is written whole into a private temporary file and then linked into
// place, so that no reader ever sees half a key and two programs starting at once
// agree on one key (the loser of the link reads the winner's).
bool createKey(const QString& path, Key& key)
{
    const QFileInfo info(path);
    if (!makePrivateDirs(info.absolutePath()))
        return false;
    randombytes_buf(key.data(), key.size());

    QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.secret-XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());  // mode 0600
    if (fd < 0)
        return false;
    bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    int linked = ok ? ::link(tmpl.constData(), target.constData()) : -1;
    const int linkErrno = errno;
    ::unlink(tmpl.constData());
    if (linked == 0)
        return true;
    if (ok && linkErrno == EEXIST)
        return readKey(path, key);
    return false;
}

}  // namespace

SecretBox::SecretBox(QString keyFilePath) : m_keyFilePath(std::move(keyFilePath)) {}

QString SecretBox::defaultKeyFilePath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // XDG base directory rules: a relative XDG_DATA_HOME is ignored.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/kovinta/secret.key");
}

QString SecretBox::prefix()
{
    return QStringLiteral("sodium:");
}

bool SecretBox::isProtected(const QString& stored)
{
    return stored.startsWith(prefix());
}

QString SecretBox::protect(const QString& plain) const
{
    KeyHolder holder;
    if (!sodiumReady() || !(readKey(m_keyFilePath, holder.key) || createKey(m_keyFilePath, holder.key)))
        throw AppError(messageText(Msg::UnableToWrite, false).arg(m_keyFilePath));

    const QByteArray message = plain.toUtf8();
    QByteArray box(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.data()),
                          static_cast<unsigned long long>(message.size()), nonce, holder.key.data());
    return prefix() + QString::fromLatin1(box.toBase64());
}

std::optional<QString> SecretBox::unprotect(const QString& stored) const
{
    if (!isProtected(stored) || !sodiumReady())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(prefix().size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    constexpr auto overhead = static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (!decoded || decoded.decoded.size() < overhead)
        return std::nullopt;

    // Opening never creates a key: a value sealed under a key that is gone
    // cannot be opened by a new one.
    KeyHolder holder;
    if (!readKey(m_keyFilePath, holder.key))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    QByteArray message(decoded.decoded.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(decoded.decoded.size()) - crypto_secretbox_NONCEBYTES,
                                   nonce, holder.key.data()) != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}
