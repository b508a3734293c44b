// The real program as a process: signals, a missing display, its arguments and a
// settings folder it cannot write to.
#include "kovinta_process.h"
#include "test_environment.h"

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
        {{QStringLiteral("--nonsense")}, 2, "", "unknown argument: --nonsense"},
        {{QStringLiteral("--download")}, 2, "", "--download needs a value"},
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
