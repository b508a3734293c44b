#include "app/single_instance.h"

#include "test_environment.h"
#include "wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(SingleInstance, ALaterStartHandsItsRequestToTheFirstAndHasItsAnswer)
{
    const QString path = test_env::freshDir(u"instance"_s) + u"/socket"_s;
    SingleInstance first(path);
    QList<QByteArray> requests;
    first.setAnswerer([&requests](const QByteArray& request) -> QByteArray {
        requests << request;
        return "took " + request.left(4) + "\n";
    });
    ASSERT_EQ(first.start("show\n"), SingleInstance::Start::First);

    // Only its owner may reach the socket.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 077, 0U) << std::oct << status.st_mode;

    // The later start runs in a process of its own: the first answers from its
    // event loop while the later one waits.
    for (const QByteArray& request : {QByteArray("show\nhttp://h/a\n"), QByteArray("tray\n")}) {
        QProcess later;
        later.start(u"/usr/bin/python3"_s,
                    {u"-c"_s,
                     u"import socket, sys\n"
                     u"s = socket.socket(socket.AF_UNIX)\n"
                     u"s.connect(sys.argv[1])\n"
                     u"s.sendall(sys.argv[2].encode() + b'\\n')\n"
                     u"sys.stdout.write(s.makefile('rb').read().decode())\n"_s,
                     path, QString::fromUtf8(request)});
        ASSERT_TRUE(waitUntil([&later] { return later.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(later.readAllStandardOutput(), "took " + request.left(4) + "\n");
    }
    EXPECT_EQ(requests, (QList<QByteArray>{"show\nhttp://h/a\n", "tray\n"}));

    // A peer that only hangs up is heard too, without an answer.
    QProcess old;
    old.start(u"/usr/bin/python3"_s, {u"-c"_s,
                                       u"import socket, sys\n"
                                       u"s = socket.socket(socket.AF_UNIX)\n"
                                       u"s.connect(sys.argv[1])\n"
                                       u"s.sendall(b'tray\\nhttp://h/b\\n')\n"_s,
                                       path});
    ASSERT_TRUE(waitUntil([&requests] { return requests.size() == 3; }, 10000));
    EXPECT_EQ(requests.last(), "tray\nhttp://h/b\n");
    old.waitForFinished(5000);

    // In this process the first cannot answer while the later one waits: the
    // request still arrives, and the later start ends after its time.
    SingleInstance later(path);
    EXPECT_EQ(later.start("show\n"), SingleInstance::Start::HandedOver);
    EXPECT_TRUE(later.answer().isEmpty());
    ASSERT_TRUE(waitUntil([&requests] { return requests.size() == 4; }, 10000));
    EXPECT_EQ(requests.last(), "show\n");
}

// A program that crashed leaves its socket file behind: the next start takes
// it over instead of handing over to nobody or not starting.
TEST(SingleInstance, ASocketLeftBehindIsTakenOver)
{
    const QString path = test_env::freshDir(u"stale"_s) + u"/socket"_s;
    // A socket bound and closed without removing its file, as a crash leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));

    SingleInstance next(path);
    EXPECT_EQ(next.start("show\n"), SingleInstance::Start::First);
    SingleInstance after(path);
    EXPECT_EQ(after.start("show\n"), SingleInstance::Start::HandedOver);
}

// Another user can neither reach the socket nor hand anything over, even where
// the folder lets everyone in.
TEST(SingleInstance, AnotherUserIsNeverHeard)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to act as another user (nobody) through setpriv";
    if (!QFile::exists(u"/usr/bin/setpriv"_s) || !QFile::exists(u"/usr/bin/python3"_s))
        GTEST_SKIP() << "setpriv or /usr/bin/python3 is missing";
    QTemporaryDir open(QDir::tempPath() + u"/kovinta-open-XXXXXX"_s);
    ASSERT_TRUE(open.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    const QString path = open.path() + u"/socket"_s;
    SingleInstance first(path);
    QList<QByteArray> requests;
    first.setAnswerer([&requests](const QByteArray& request) -> QByteArray {
        requests << request;
        return QByteArray();
    });
    ASSERT_EQ(first.start("show\n"), SingleInstance::Start::First);

    QProcess stranger;
    stranger.start(u"/usr/bin/setpriv"_s,
                   {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"/usr/bin/python3"_s, u"-c"_s,
                    u"import socket, sys\n"
                    u"s = socket.socket(socket.AF_UNIX)\n"
                    u"s.connect(sys.argv[1])\n"
                    u"s.sendall(b'show\\n')\n"_s,
                    path});
    ASSERT_TRUE(stranger.waitForFinished(10000));
    EXPECT_NE(stranger.exitCode(), 0) << "another user connected";
    EXPECT_TRUE(stranger.readAllStandardError().contains("PermissionError"));
    QTest::qWait(300);
    EXPECT_TRUE(requests.isEmpty());
}

TEST(SingleInstance, EachProgramFolderHasItsOwnSocket)
{
    const QString mine = SingleInstance::socketPath(u"/home/u/.config/kovinta/"_s);
    EXPECT_EQ(mine, SingleInstance::socketPath(u"/home/u/.config/kovinta"_s));
    EXPECT_NE(mine, SingleInstance::socketPath(u"/opt/kovinta-portable/"_s));
    EXPECT_TRUE(mine.contains(u"kovinta-%1-"_s.arg(::getuid()))) << mine.toStdString();
}

// The environment of a start without a runtime folder: XDG_RUNTIME_DIR unset,
// TMPDIR a fresh folder; both as they were afterwards.
class WithoutRuntimeFolder final {
public:
    WithoutRuntimeFolder()
        : m_runtime(qgetenv("XDG_RUNTIME_DIR")), m_hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")),
          m_tmp(qgetenv("TMPDIR")), m_hadTmp(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qunsetenv("XDG_RUNTIME_DIR");
        temporary = test_env::freshDir(u"tmp"_s);
        qputenv("TMPDIR", QFile::encodeName(temporary));
    }
    ~WithoutRuntimeFolder()
    {
        restore("XDG_RUNTIME_DIR", m_hadRuntime, m_runtime);
        restore("TMPDIR", m_hadTmp, m_tmp);
    }
    WithoutRuntimeFolder(const WithoutRuntimeFolder&) = delete;
    WithoutRuntimeFolder& operator=(const WithoutRuntimeFolder&) = delete;
    QString temporary;

private:
    static void restore(const char* name, bool had, const QByteArray& value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_runtime;
    bool m_hadRuntime;
    QByteArray m_tmp;
    bool m_hadTmp;
};

// Without a runtime folder the socket lives in a folder of this user's below
// the temporary folder, made closed to others; one open to others is refused
// with its name.
TEST(SingleInstance, WithoutARuntimeFolderTheSocketLivesInAPrivateFolder)
{
    const WithoutRuntimeFolder environment;
    const QString folder = environment.temporary + u"/kovinta-%1"_s.arg(::getuid());
    const QString path = SingleInstance::socketPath(u"/opt/kovinta"_s);
    EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
    {
        SingleInstance first(path);
        ASSERT_EQ(first.start("show\n"), SingleInstance::Start::First) << first.error().toStdString();
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        SingleInstance later(path);
        EXPECT_EQ(later.start("show\n"), SingleInstance::Start::HandedOver);
    }

    // Opened to others (as another user's folder of that name would be), or a
    // symbolic link to a folder of ours: never used.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    SingleInstance open(path);
    EXPECT_EQ(open.start("show\n"), SingleInstance::Start::Failed);
    EXPECT_TRUE(open.error().startsWith(folder + u" is not a folder of this user's"_s)) << open.error().toStdString();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const QString elsewhere = test_env::freshDir(u"elsewhere"_s);
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    SingleInstance linked(path);
    EXPECT_EQ(linked.start("show\n"), SingleInstance::Start::Failed);
    EXPECT_TRUE(linked.error().startsWith(folder)) << linked.error().toStdString();
}

// A start whose lock another holds (a program hung while starting) gives up
// within the wait and names the lock file.
TEST(SingleInstance, AHeldLockEndsTheStartWithAnErrorWithinTheWait)
{
    const WithoutRuntimeFolder environment;
    const QString path = SingleInstance::socketPath(u"/opt/kovinta"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0700), 0);
    const int held = ::open(QFile::encodeName(path + u".lock"_s).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // Another open file description: flock sees it as another holder.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Without a limit the start would wait here for good.
    SingleInstance blocked(path);
    EXPECT_EQ(blocked.start("show\n"), SingleInstance::Start::Failed);
    EXPECT_TRUE(blocked.error().startsWith(path + u".lock is held"_s)) << blocked.error().toStdString();
    ::close(held);
    SingleInstance free(path);
    EXPECT_EQ(free.start("show\n"), SingleInstance::Start::First) << free.error().toStdString();
}

}  // namespace
