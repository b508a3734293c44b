// The real program as a process: signals, a missing display, its arguments and a
// settings folder it cannot write to.
#include "kovinta_process.h"
#include "test_environment.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString settingsFile(const QString& root)
{
    return root + QStringLiteral("/home/.config/kovinta/kovinta.ini");
}

}  // namespace

TEST(ProgramProcess, SignalsShutDownAndSaveTheSettings)
{
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const QString root = test_env::freshDir(QStringLiteral("signal"));
        test_env::writeFile(settingsFile(root), "; kept as it is\n[Main]\ntopmost=1\nodd key = stays \n");
        QProcess kovinta;
        kovinta.setProcessEnvironment(KovintaProcess::environment(root));
        kovinta.setProcessChannelMode(QProcess::MergedChannels);
        kovinta.start(KovintaProcess::executable(), {});
        ASSERT_TRUE(kovinta.waitForStarted());
        ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), signalNumber));
        ::kill(static_cast<pid_t>(kovinta.processId()), signalNumber);
        ASSERT_TRUE(kovinta.waitForFinished(20000));
        EXPECT_EQ(kovinta.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kovinta.exitCode(), 0);
        const QByteArray ini = test_env::readFile(settingsFile(root));
        EXPECT_TRUE(ini.startsWith("; kept as it is\n[Main]\ntopmost=1\nodd key = stays \n")) << ini.toStdString();
        EXPECT_TRUE(ini.contains("[Rtmp]")) << ini.toStdString();
    }
}

TEST(ProgramProcess, WithoutADisplayItSaysSoAndExits2)
{
    const QString root = test_env::freshDir(QStringLiteral("nodisplay"));
    QProcess kovinta;
    kovinta.setProcessEnvironment(KovintaProcess::environment(root, false));
    kovinta.start(KovintaProcess::executable(), {});
    ASSERT_TRUE(kovinta.waitForFinished(20000));
    EXPECT_EQ(kovinta.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kovinta.exitCode(), 2);
    const QList<QByteArray> lines = kovinta.readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("no display"));
    EXPECT_TRUE(lines.first().contains("--download"));
    EXPECT_FALSE(QFile::exists(settingsFile(root)));
}

TEST(ProgramProcess, HelpVersionAndBadArguments)
{
    const QString root = test_env::freshDir(QStringLiteral("args"));
    const struct {
        QStringList arguments;
        int exitCode;
        QByteArray stdoutHas;
        QByteArray stderrHas;
    } cases[] = {
        {{QStringLiteral("--version")}, 0, "Kovinta 0.1.9b", ""},
        {{QStringLiteral("--help")}, 0, "--download LINK", ""},
        {{QStringLiteral("--download"), QStringLiteral("x"), QStringLiteral("--nonsense")},
         2,
         "",
         "unknown argument: --nonsense"},
        {{QStringLiteral("--download")}, 2, "", "--download needs a link or -i FILE"},
    };
    for (const auto& c : cases) {
        QProcess kovinta;
        kovinta.setProcessEnvironment(KovintaProcess::environment(root, false));
        kovinta.start(KovintaProcess::executable(), c.arguments);
        ASSERT_TRUE(kovinta.waitForFinished(20000));
        EXPECT_EQ(kovinta.exitCode(), c.exitCode) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(kovinta.readAllStandardOutput().contains(c.stdoutHas));
        EXPECT_TRUE(kovinta.readAllStandardError().contains(c.stderrHas));
    }
}

TEST(ProgramProcess, TheWindowStartsWhateverElseItIsHanded)
{
    // A session manager's restart, a launcher's file and link: ignored, said
    // once on standard error, and the program runs until it is ended.
    const QString root = test_env::freshDir(QStringLiteral("restart"));
    QProcess kovinta;
    kovinta.setProcessEnvironment(KovintaProcess::environment(root));
    kovinta.start(KovintaProcess::executable(),
                  {QStringLiteral("-session"), QStringLiteral("10d2e3f4a5"), QStringLiteral("--nonsense"),
                   QStringLiteral("file:///tmp/clip.flv")});
    ASSERT_TRUE(kovinta.waitForStarted());
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM));
    EXPECT_FALSE(kovinta.waitForFinished(1500)) << "it ended: " << kovinta.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(kovinta.processId()), SIGTERM);
    ASSERT_TRUE(kovinta.waitForFinished(20000));
    EXPECT_EQ(kovinta.exitCode(), 0);
    const QByteArray errors = kovinta.readAllStandardError();
    EXPECT_TRUE(errors.contains("ignored: --nonsense file:///tmp/clip.flv")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("-session")) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(settingsFile(root)));
}

// One program per user and program folder: a later start hands over to the
// running one and ends with 0; the socket of a killed program is taken over.
TEST(ProgramProcess, ASecondStartHandsOverToTheRunningOneAndEnds)
{
    const QString root = test_env::freshDir(QStringLiteral("instance"));
    QProcess first;
    first.setProcessEnvironment(KovintaProcess::environment(root));
    first.start(KovintaProcess::executable(), {QStringLiteral("--tray")});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(first.processId(), SIGTERM));

    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("--tray")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcess second;
        second.setProcessEnvironment(KovintaProcess::environment(root));
        second.start(KovintaProcess::executable(), arguments);
        ASSERT_TRUE(second.waitForFinished(20000)) << "a second program runs";
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    // Killed, the first leaves its socket behind; the next start runs.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(20000));
    QProcess next;
    next.setProcessEnvironment(KovintaProcess::environment(root));
    next.start(KovintaProcess::executable(), {QStringLiteral("--tray")});
    ASSERT_TRUE(next.waitForStarted());
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(next.processId(), SIGTERM));
    EXPECT_FALSE(next.waitForFinished(1500)) << "it ended: " << next.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 0);
}

// Links given as arguments are downloaded by the running program (and by the
// first start itself); a text that is no link stays ignored.
TEST(ProgramProcess, LinksAsArgumentsReachTheRunningProgram)
{
    const QString root = test_env::freshDir(QStringLiteral("links"));
    const QString tool = root + QStringLiteral("/wget");
    test_env::writeFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.args\"\nexit 0\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    test_env::writeFile(settingsFile(root), "[Main]\nwget binary=" + tool.toUtf8() + "\n");
    const QString id = QStringLiteral("0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0");
    const auto link = [&id](int n) -> QString {
        return QStringLiteral("http://video-1-12.rutube.ru/vol3/movies/0f/b4/") + id +
               QStringLiteral("-1.flv?e=%1").arg(n);
    };
    const auto wgetSaw = [&tool](const QString& text) {
        return QString::fromUtf8(test_env::readFile(tool + QStringLiteral(".args"))).contains(text);
    };

    QProcess first;
    first.setProcessEnvironment(KovintaProcess::environment(root));
    first.start(KovintaProcess::executable(), {QStringLiteral("--tray"), link(1)});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(first.processId(), SIGTERM));
    ASSERT_TRUE(waitUntil([&] { return wgetSaw(link(1)); }, 20000));

    QProcess second;
    second.setProcessEnvironment(KovintaProcess::environment(root));
    second.start(KovintaProcess::executable(), {link(2), QStringLiteral("not-a-link")});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return wgetSaw(link(2)); }, 20000));
    EXPECT_FALSE(wgetSaw(QStringLiteral("not-a-link")));

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(ProgramProcess, AStoredPasswordWithoutItsKeyStaysAsItWas)
{
    // The settings copied to a new home: no key file there. The window starts,
    // warns, and at shutdown writes the line back as it was.
    const QString root = test_env::freshDir(QStringLiteral("password"));
    const QByteArray line = "proxy password=sodium:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    test_env::writeFile(settingsFile(root), "[Proxy]\nproxy using=1\n" + line + "\n[Main]\ntopmost=1\n");
    QProcess kovinta;
    kovinta.setProcessEnvironment(KovintaProcess::environment(root));
    kovinta.start(KovintaProcess::executable(), {});
    ASSERT_TRUE(kovinta.waitForStarted());
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM));
    ::kill(static_cast<pid_t>(kovinta.processId()), SIGTERM);
    ASSERT_TRUE(kovinta.waitForFinished(20000));
    EXPECT_EQ(kovinta.exitCode(), 0);
    const QByteArray after = test_env::readFile(settingsFile(root));
    EXPECT_TRUE(after.contains(QByteArray("\n" + line + "\n"))) << after.toStdString();
    EXPECT_TRUE(after.contains("[Rtmp]")) << "the settings were saved: " << after.toStdString();
}

TEST(ProgramProcess, AReadOnlySettingsFolderIsReportedAtShutdown)
{
    // As root, permissions do not stop writing: run the program as "nobody" then.
    QStringList prefix;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            GTEST_SKIP() << "running as root and setpriv (util-linux) is missing: cannot drop to an unprivileged user";
        prefix = {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                  QStringLiteral("--clear-groups"), QStringLiteral("--")};
    }
    char pattern[] = "/tmp/kovinta-readonly-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const QString root = QString::fromLocal8Bit(pattern);
    const QString folder = root + QStringLiteral("/home/.config/kovinta");
    test_env::writeFile(folder + QStringLiteral("/kovinta.ini"), "[Main]\ntopmost=1\n");
    const QStringList dirs{root, root + QStringLiteral("/home"), root + QStringLiteral("/home/.config"), folder};
    for (const QString& dir : dirs)
        ::chmod(QFile::encodeName(dir).constData(), 0555);
    ::chmod(QFile::encodeName(folder + QStringLiteral("/kovinta.ini")).constData(), 0444);

    QProcess kovinta;
    kovinta.setProcessEnvironment(KovintaProcess::environment(root));
    const QString program = prefix.isEmpty() ? KovintaProcess::executable() : prefix.takeFirst();
    kovinta.start(program, prefix.isEmpty() ? QStringList{} : prefix << KovintaProcess::executable());
    ASSERT_TRUE(kovinta.waitForStarted());
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM));
    ::kill(static_cast<pid_t>(kovinta.processId()), SIGTERM);
    ASSERT_TRUE(kovinta.waitForFinished(20000));
    const QByteArray errors = kovinta.readAllStandardError();
    EXPECT_EQ(kovinta.exitCode(), 0) << errors.toStdString();
    const QByteArray expected =
        QByteArray("[Critical error] Unable to write to ") + QFile::encodeName(folder) + QByteArray("/kovinta.ini");
    EXPECT_TRUE(errors.contains(expected))
        << errors.toStdString();
    EXPECT_EQ(test_env::readFile(folder + QStringLiteral("/kovinta.ini")), QByteArray("[Main]\ntopmost=1\n"));

    for (const QString& dir : dirs)
        ::chmod(QFile::encodeName(dir).constData(), 0755);
    QDir(root).removeRecursively();
}
