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

// The folder a name is made in, and the name within it: files in a download
// folder are made relative to a descriptor of that folder, never through a
// path that may have changed meanwhile.
struct PlaceOf {
    int folderFd = -1;
    QByteArray name;
    PlaceOf(const QString& path, int folder = -1)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        name = encoded(slash < 0 ? path : path.mid(slash + 1));
        folderFd = folder >= 0 ? ::dup(folder)
                               : ::open(encoded(slash < 0 ? QStringLiteral(".") : path.left(slash + 1)).constData(),
                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~PlaceOf()
    {
        if (folderFd >= 0)
            ::close(folderFd);
    }
    PlaceOf(const PlaceOf&) = delete;
    PlaceOf& operator=(const PlaceOf&) = delete;
};

// What this user alone made and can change: owned by the user, of the
// expected type, writable by nobody else, and a file with no second name.
// Anyone who can write a shared folder can put a partial there with any link
// recorded, or a file whose writes land elsewhere; such a one is never taken.
bool isOwnedAlone(const struct stat& info, bool folder)
{
    const bool rightType = folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode) && info.st_nlink == 1;
    return rightType && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isOwnedAlone(int fd, bool folder)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && isOwnedAlone(info, folder);
}

enum class Record { Written, Taken, Failed };

// The link file of a new partial: made exclusively, never followed. A stale
// one of this user's (its partial went) is replaced; anything else there
// leaves the name to whoever put it there.
Record writeLinkFile(const QString& path, const QByteArray& value, int partialFd, PartialKind kind)
{
    const PlaceOf place(path, kind == PartialKind::Folder ? partialFd : -1);
    if (place.folderFd < 0)
        return Record::Failed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(place.folderFd, place.name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, value.constData(), size_t(value.size())) == value.size();
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return written ? Record::Written : Record::Failed;
        }
        if (errno != EEXIST)
            return Record::Failed;
        struct stat there {};
        if (::fstatat(place.folderFd, place.name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
            !isOwnedAlone(there, false) || ::unlinkat(place.folderFd, place.name.constData(), 0) != 0)
            return Record::Taken;
    }
    return Record::Taken;
}

Record writeRecord(int fd, const QString& partial, PartialKind kind, const QString& link)
{
    const QByteArray value = link.toUtf8();
    if (fsetxattr(fd, kLinkAttribute, value.constData(), static_cast<size_t>(value.size()), 0) == 0)
        return Record::Written;
    if (errno != ENOTSUP && errno != EPERM)
        return Record::Failed;
    return writeLinkFile(linkFileOf(partial, kind), value, fd, kind);
}

QString readRecord(int fd, const QString& partial, PartialKind kind)
{
    char buffer[8192];
    const ssize_t size = fgetxattr(fd, kLinkAttribute, buffer, sizeof buffer);
    if (size >= 0)
        return QString::fromUtf8(buffer, size);
    // The link file counts only when it is this user's alone: one that
    // someone else put beside a partial says nothing about it.
    const PlaceOf place(linkFileOf(partial, kind), kind == PartialKind::Folder ? fd : -1);
    if (place.folderFd < 0)
        return {};
    const int file = ::openat(place.folderFd, place.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return {};
    QString link;
    if (isOwnedAlone(file, false)) {
        const ssize_t read = ::read(file, buffer, sizeof buffer);
        if (read > 0)
            link = QString::fromUtf8(buffer, read);
    }
    ::close(file);
    return link;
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
    } else if (::mkdir(name.constData(), 0700) == 0) {
        // Closed to others: the tools write into it by name. Checked to be
        // the folder just made, not one put in its place meanwhile.
        fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 && !isOwnedAlone(fd, true)) {
            ::close(fd);
            return Claim::Taken;
        }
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
    if (!isOwnedAlone(fd, kind == PartialKind::Folder) || readRecord(fd, partial, kind) != link) {
        ::close(fd);
        fd = -1;
        return Claim::Taken;
    }
    // A folder of an earlier version was open to reading by others.
    if (kind == PartialKind::Folder)
        ::fchmod(fd, 0700);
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

// `keepLinkFile`: the link file in the way is not this partial's.
void removePartial(const QString& partial, PartialKind kind, bool keepLinkFile = false)
{
    if (kind == PartialKind::Folder) {
        removeFolderOfOurs(partial);
        return;
    }
    QFile::remove(partial);
    if (!keepLinkFile)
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
        const QString final = Numbered_file_path(wantedFinal, number, kMaxFinalNameBytes);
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
            if (claim == Claim::Reserved) {
                const Record record = writeRecord(fd, partial, kind, link);
                if (record != Record::Written) {
                    const int saved = errno;
                    removePartial(partial, kind, record == Record::Taken);
                    ::close(fd);
                    if (record == Record::Taken)
                        break;  // someone else's file is in the way: the next name
                    if (error)
                        *error = partial + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(saved));
                    return nullptr;
                }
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
        const QString candidate = Numbered_file_path(m_final, number, kMaxFinalNameBytes);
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
    const QString link = isOwnedAlone(fd, kind == PartialKind::Folder) ? readRecord(fd, partialPath, kind) : QString();
    ::close(fd);
    return link;
}
