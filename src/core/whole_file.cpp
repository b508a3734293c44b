#include "core/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QStringView kTemporaryInfix = u".save-";
constexpr int kTemporaryLetters = 6;

QString reasonOf(int error)
{
    return qt_error_string(error);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The file a write of `path` really changes: a chain of symbolic links is
// followed (a dangling one too: its target is made), as QSaveFile does.
QString targetOf(const QString& path)
{
    QFileInfo info(path);
    int depth = 128;
    while (info.isSymLink() && --depth > 0)
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.absoluteFilePath() : QFileInfo(path).absoluteFilePath();
}

QString randomLetters()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString letters;
    for (int i = 0; i < kTemporaryLetters; ++i)
        letters += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))]);
    return letters;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // the rename's own durability: best effort
    ::close(fd);
}

}  // namespace

QString writeWholeFile(const QString& path, QByteArrayView bytes, ExistingFile existing)
{
    // A new file is made at `path` itself: a symbolic link there (dangling
    // or not) is something in the way, never a way to write elsewhere.
    const bool keep = existing == ExistingFile::Keep;
    const QString target = keep ? QFileInfo(path).absoluteFilePath() : targetOf(path);
    const QByteArray targetName = encoded(target);
    struct stat old = {};
    const bool exists = (keep ? ::lstat(targetName.constData(), &old) : ::stat(targetName.constData(), &old)) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return reasonOf(EISDIR);
    if (exists && keep)
        return reasonOf(EEXIST);
    // As QSaveFile: a file made read-only is not replaced behind its owner's back.
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return reasonOf(errno);

    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QString prefix = folder + QLatin1Char('/') + QLatin1Char('.') + targetInfo.fileName() + kTemporaryInfix;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = encoded(prefix + randomLetters());
        // Private until it is whole; a new file then gets 0666 less the umask.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return reasonOf(errno);
    }
    if (fd < 0)
        return reasonOf(EEXIST);

    int error = 0;
    if (exists && ::fchmod(fd, old.st_mode & 0777) != 0)
        error = errno;
    if (error == 0 && !writeAll(fd, bytes))
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0) {
        const bool renamed = existing == ExistingFile::Replace
                                 ? ::rename(temporary.constData(), targetName.constData()) == 0
                                 : renameWithoutReplacing(QFile::decodeName(temporary), target);
        if (!renamed)
            error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.constData());
        return reasonOf(error);
    }
    syncFolder(folder);
    return {};
}

bool isTemporaryFileOf(QStringView fileName, QStringView targetName)
{
    const qsizetype stem = 1 + targetName.size() + kTemporaryInfix.size();
    if (targetName.isEmpty() || fileName.size() != stem + kTemporaryLetters || !fileName.startsWith(u'.') ||
        fileName.mid(1, targetName.size()) != targetName ||
        fileName.mid(1 + targetName.size(), kTemporaryInfix.size()) != kTemporaryInfix)
        return false;
    for (const QChar c : fileName.mid(stem)) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

void removeStaleTemporaryFiles(const QString& path)
{
    QStringList places{QFileInfo(path).absoluteFilePath()};
    const QString target = targetOf(path);
    if (target != places.first())
        places << target;
    for (const QString& place : std::as_const(places)) {
        const QFileInfo info(place);
        const QDir folder = info.dir();
        if (!folder.exists())
            continue;
        const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries) {
            if (!entry.isSymLink() && isTemporaryFileOf(entry.fileName(), info.fileName()))
                QFile::remove(entry.absoluteFilePath());
        }
    }
}

bool renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP)
        return false;
    struct stat there = {};
    if (::lstat(target.constData(), &there) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

QString renameToFreeName(const QString& from, const QString& base)
{
    for (int n = 1; n <= 10000; ++n) {
        const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
        if (renameWithoutReplacing(from, name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}
