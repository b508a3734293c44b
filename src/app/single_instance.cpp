#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kHandOverMs = 1000;
// The running program answers once it has dealt with the request; one busy
// for longer still got it, and the later start ends without the answer.
constexpr int kAnswerMs = 3000;
constexpr qint64 kMaxRequestBytes = 64 * 1024;
constexpr qint64 kMaxAnswerBytes = 4 * 1024;

// Whether the peer of a connected local socket is this user.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// How long a start waits for another start (or a program hung while
// starting) that holds the lock before it gives up with an error.
constexpr int kLockWaitMs = 5000;

// An exclusive lock on `path` for as long as it lives.
class FileLock final {
public:
    explicit FileLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (m_fd < 0) {
            m_error = path + QStringLiteral(": ") + qt_error_string(errno);
            return;
        }
        QDeadlineTimer deadline(kLockWaitMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_error = path + QStringLiteral(": ") + qt_error_string(errno);
                return;
            }
            if (deadline.hasExpired()) {
                m_error = QStringLiteral("%1 is held by another start for more than %2 s").arg(path).arg(kLockWaitMs / 1000);
                return;
            }
            ::usleep(20 * 1000);
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Why the lock was not had; empty once it is held.
    const QString& error() const { return m_error; }

private:
    int m_fd;
    QString m_error;
};

QString runtimeFolder()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

QString folderInTemporaryFolder()
{
    return QDir::tempPath() + QStringLiteral("/kovinta-%1").arg(::getuid());
}

// Without a runtime folder the socket and its lock live in a folder of this
// user's below the temporary folder, made closed to others; one that another
// user made, or that others can enter, is never used.
QString privateFolderProblem(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return folder + QStringLiteral(": ") + qt_error_string(errno);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return folder + QStringLiteral(": ") + qt_error_string(errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return QStringLiteral("%1 is not a folder of this user's closed to others; remove it or set XDG_RUNTIME_DIR")
            .arg(folder);
    return {};
}

}  // namespace

QString SingleInstance::socketPath(const QString& programDir)
{
    QString folder = runtimeFolder();
    if (folder.isEmpty())
        folder = folderInTemporaryFolder();
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(programDir).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/kovinta-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), m_path(std::move(socketPath)) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();  // removes the socket file
}

SingleInstance::Start SingleInstance::start(const QByteArray& request)
{
    if (const QString folder = QFileInfo(m_path).absolutePath(); folder == folderInTemporaryFolder()) {
        m_error = privateFolderProblem(folder);
        if (!m_error.isEmpty())
            return Start::Failed;
    }
    const FileLock lock(m_path + QStringLiteral(".lock"));
    if (!lock.error().isEmpty()) {
        m_error = lock.error();
        return Start::Failed;
    }
    if (handOver(request))
        return Start::HandedOver;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered: a socket file still there is a crashed program's.
    QLocalServer::removeServer(m_path);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        return Start::Alone;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Start::First;
}

bool SingleInstance::handOver(const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kHandOverMs))
        return false;
    // The listener must be this user too: a socket of another user's program
    // in a shared temporary folder is not ours to talk to.
    if (!peerIsThisUser(socket.socketDescriptor()))
        return false;
    QByteArray lines = request;
    if (!lines.endsWith('\n'))
        lines += '\n';
    socket.write(lines + '\n');  // the empty line ends the request
    if (!socket.waitForBytesWritten(kHandOverMs))
        return false;
    // The request is delivered; the answer is the listener's courtesy.
    QDeadlineTimer deadline(kAnswerMs);
    while (socket.state() == QLocalSocket::ConnectedState && m_answer.size() <= kMaxAnswerBytes &&
           socket.waitForReadyRead(int(deadline.remainingTime())))
        m_answer += socket.read(kMaxAnswerBytes + 1 - m_answer.size());
    m_answer += socket.read(kMaxAnswerBytes + 1 - m_answer.size());
    if (m_answer.size() > kMaxAnswerBytes)
        m_answer.clear();  // no answer is that long
    socket.abort();
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // The request ends with an empty line, or when the peer hangs up; a
        // peer that writes more than any request is cut off and not heard.
        auto received = std::make_shared<QByteArray>();
        auto heard = std::make_shared<bool>(false);
        auto hear = [this, socket, received, heard](bool answer) {
            if (*heard || received->size() > kMaxRequestBytes)
                return;
            *heard = true;
            const QByteArray request = received->endsWith("\n\n") ? received->chopped(1) : *received;
            const QByteArray reply = m_answerer ? m_answerer(request) : QByteArray();
            if (answer && socket->state() == QLocalSocket::ConnectedState) {
                socket->write(reply);
                socket->disconnectFromServer();  // after the answer is written
            }
        };
        connect(socket, &QLocalSocket::readyRead, socket, [socket, received, hear] {
            received->append(socket->read(kMaxRequestBytes + 1 - received->size()));
            if (received->size() > kMaxRequestBytes)
                socket->abort();
            else if (received->endsWith("\n\n"))
                hear(true);
        });
        connect(socket, &QLocalSocket::disconnected, this, [socket, received, hear] {
            received->append(socket->read(kMaxRequestBytes + 1 - received->size()));
            hear(false);
        });
    }
}
