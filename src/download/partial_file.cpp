#include "download/partial_file.h"

#include "core/whole_file.h"
#include "download/partial_folder.h"
#include "naming/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kLinkAttribute[] = "user.kovinta.link";
// Where a file system keeps no extended attributes (FAT on a USB stick, some
// network shares): the link sits in a small file instead, beside a partial
// file, inside a partial folder.
const QString kLinkFileSuffix = QStringLiteral(".link");

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString linkFileOf(const QString& partial, PartialKind kind)
{
    if (kind == PartialKind::Folder)
        return partial + QLatin1Char('/') + partialFolderLinkFile();
    return partial + kLinkFileSuffix;
}

bool writeRecord(int fd, const QString& partial, PartialKind kind, const QString& link)
{
    const QByteArray value = link.toUtf8();
    if (fsetxattr(fd, kLinkAttribute, value.constData(), static_cast<size_t>(value.size()), 0) == 0)
        return true;
    if (errno != ENOTSUP && errno != EPERM)
        return false;
    QFile file(linkFileOf(partial, kind));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) &&
           file.write(value) == value.size();
}

QString readRecord(int fd, const QString& partial, PartialKind kind)
{
    char buffer[8192];
    const ssize_t size = fgetxattr(fd, kLinkAttribute, buffer, sizeof buffer);
    if (size >= 0)
        return QString::fromUtf8(buffer, size);
    QFile file(linkFileOf(partial, kind));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(sizeof buffer));
}

// The descriptor still names what the path names: a run that removed its
// empty partial between our open() and our lock leaves us a dead file.
bool stillAtPath(int fd, const QString& path)
{
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && lstat(encoded(path).constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool exists(const QString& path)
{
    struct stat info {};
    return lstat(encoded(path).constData(), &info) == 0;
}

enum class Claim { Reserved, Continued, Taken, Retry, Error };

// Creates the partial exclusively; `fd` holds its lock afterwards.
Claim createPartial(const QString& partial, PartialKind kind, int& fd)
{
    const QByteArray name = encoded(partial);
    if (kind == PartialKind::File) {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    } else if (::mkdir(name.constData(), 0755) == 0) {
        fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            ::rmdir(name.constData());
            return Claim::Error;
        }
    } else {
        fd = -1;
    }
    if (fd < 0)
        return errno == EEXIST ? Claim::Taken : Claim::Error;
    // Another run may hold the new file for a moment while it looks whose
    // it is; it lets go at once.
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        fd = -1;
        return Claim::Error;
    }
    return Claim::Reserved;
}

// An existing partial: ours to continue when it is of `link` and unused.
Claim claimExisting(const QString& partial, PartialKind kind, const QString& link, int& fd)
{
    const QByteArray name = encoded(partial);
    const int flags = kind == PartialKind::Folder ? O_RDONLY | O_DIRECTORY : O_RDWR;
    fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? Claim::Retry : Claim::Taken;  // gone meanwhile, or not of this kind
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return Claim::Taken;  // a run uses it
    }
    if (!stillAtPath(fd, partial)) {
        ::close(fd);
        fd = -1;
        return Claim::Retry;
    }
    if (readRecord(fd, partial, kind) != link) {
        ::close(fd);
        fd = -1;
        return Claim::Taken;
    }
    return Claim::Continued;
}

// The folder's own files and the folder; one of another name keeps it.
void removeFolderOfOurs(const QString& folder)
{
    clearPartialFolder(folder, true);
    QDir().rmdir(folder);
}

bool isEmptyPartial(const QString& partial, PartialKind kind)
{
    if (kind == PartialKind::File)
        return QFileInfo(partial).size() == 0;
    // A manifest or a playlist alone holds nothing downloaded.
    return !partialFolderHoldsData(partial);
}

void removePartial(const QString& partial, PartialKind kind)
{
    if (kind == PartialKind::Folder) {
        removeFolderOfOurs(partial);
        return;
    }
    QFile::remove(partial);
    QFile::remove(partial + kLinkFileSuffix);
}

}  // namespace

QString partialPathOf(const QString& finalPath)
{
    return finalPath + QStringLiteral(".part");
}

PartialFile::PartialFile(QString final, QString partial, PartialKind kind, int lockFd, bool continues)
    : m_final(std::move(final)), m_partial(std::move(partial)), m_kind(kind), m_lockFd(lockFd), m_continues(continues)
{
}

PartialFile::~PartialFile()
{
    release();
}

void PartialFile::release()
{
    if (m_lockFd < 0)
        return;
    // An empty partial holds nothing worth going on from: a run that failed
    // before its first byte leaves no trace. Removed while still locked.
    if (exists(m_partial) && isEmptyPartial(m_partial, m_kind))
        removePartial(m_partial, m_kind);
    ::close(m_lockFd);
    m_lockFd = -1;
}

std::unique_ptr<PartialFile> PartialFile::reserve(const QString& wantedFinal, const QString& link, PartialKind kind,
                                                  QString* error)
{
    for (int number = 1;; ++number) {
        const QString final = Numbered_file_path(wantedFinal, number);
        if (exists(final))
            continue;
        const QString partial = partialPathOf(final);
        for (int attempt = 0; attempt < 100; ++attempt) {
            int fd = -1;
            Claim claim = createPartial(partial, kind, fd);
            if (claim == Claim::Taken)
                claim = claimExisting(partial, kind, link, fd);
            if (claim == Claim::Retry)
                continue;
            if (claim == Claim::Error) {
                if (error)
                    *error = partial + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
                return nullptr;
            }
            if (claim == Claim::Taken)
                break;
            if (claim == Claim::Reserved && !writeRecord(fd, partial, kind, link)) {
                const int saved = errno;
                removePartial(partial, kind);
                ::close(fd);
                if (error)
                    *error = partial + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(saved));
                return nullptr;
            }
            return std::unique_ptr<PartialFile>(new PartialFile(final, partial, kind, fd, claim == Claim::Continued));
        }
    }
}

QString PartialFile::publish(const QString& written, QString* error)
{
    // The record is the partial's, not the finished file's.
    ::removexattr(encoded(written).constData(), kLinkAttribute);
    for (int number = 1;; ++number) {
        const QString candidate = Numbered_file_path(m_final, number);
        // Another run's partial: its final name is left to it.
        if (candidate != m_final && exists(partialPathOf(candidate)))
            continue;
        if (renameWithoutReplacing(written, candidate)) {
            if (m_kind == PartialKind::File)
                QFile::remove(m_partial + kLinkFileSuffix);
            else
                removeFolderOfOurs(m_partial);
            if (m_lockFd >= 0) {
                ::close(m_lockFd);
                m_lockFd = -1;
            }
            return candidate;
        }
        if (errno != EEXIST) {
            if (error)
                *error = candidate + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
}

void PartialFile::discard()
{
    if (m_lockFd < 0)
        return;
    removePartial(m_partial, m_kind);
    ::close(m_lockFd);
    m_lockFd = -1;
}

bool PartialFile::discardUnused(const QString& finalPath, const QString& link)
{
    const QString partial = partialPathOf(finalPath);
    const PartialKind kind = QFileInfo(partial).isDir() ? PartialKind::Folder : PartialKind::File;
    int fd = -1;
    if (claimExisting(partial, kind, link, fd) != Claim::Continued)
        return false;
    removePartial(partial, kind);
    ::close(fd);
    return true;
}

QString PartialFile::recordedLink(const QString& partialPath)
{
    const PartialKind kind = QFileInfo(partialPath).isDir() ? PartialKind::Folder : PartialKind::File;
    const int fd = ::open(encoded(partialPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    const QString link = readRecord(fd, partialPath, kind);
    ::close(fd);
    return link;
}
