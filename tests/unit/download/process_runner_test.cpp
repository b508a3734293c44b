#include "download/process_runner.h"

#include "test_environment.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

struct Event {
    enum Kind { Line, Beginning, Terminated, StartFailed } kind;
    QString text;
    int code = 0;
};

// A handle on a process that stays good even if its pid is reused later.
int openProcess(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// True once the process is gone (a zombie counts: it can run no more). One
// that outlives the wait was started by this test and is killed here.
bool waitUntilGone(int pidfd)
{
    if (pidfd < 0)
        return false;
    pollfd entry{pidfd, POLLIN, 0};
    const bool gone = ::poll(&entry, 1, 30000) == 1;
    if (!gone)
        ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    ::close(pidfd);
    return gone;
}

bool procEntryExists(qint64 pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// /bin/sh running `script`, with `parameters` as its $0, $1 ...
ToolCommand shell(const QString& script, const QStringList& parameters = {})
{
    ToolCommandBuilder command(u"/bin/sh"_s);
    command.option(u"-c", script);
    for (const QString& parameter : parameters)
        command.value(parameter);
    return command.command();
}

ToolCommand stub(int lines, int seconds, int exitCode)
{
    return ToolCommandBuilder(u"/bin/sh"_s)
        .value(QStringLiteral(KOVINTA_SOURCE_DIR "/tests/fixtures/download/tool_stub.sh"))
        .value(QString::number(lines))
        .value(QString::number(seconds))
        .value(QString::number(exitCode))
        .command();
}

class ProcessRunnerTest : public ::testing::Test {
protected:
    ProcessRunnerTest()
    {
        QObject::connect(&m_runner, &ProcessRunner::newLine, &m_runner, [this](const QString& line, OutputType type) {
            m_events.push_back({type == otEntireLine ? Event::Line : Event::Beginning, line});
            if (m_onLine)
                m_onLine(line);
        });
        QObject::connect(&m_runner, &ProcessRunner::terminated, &m_runner, [this](int exitCode) {
            m_events.push_back({Event::Terminated, {}, exitCode});
        });
        QObject::connect(&m_runner, &ProcessRunner::startFailed, &m_runner, [this](const QString& commandLine) {
            m_events.push_back({Event::StartFailed, commandLine});
        });
    }

    int terminations() const
    {
        int count = 0;
        for (const Event& e : m_events)
            count += e.kind == Event::Terminated ? 1 : 0;
        return count;
    }

    bool waitForTerminations(int count)
    {
        return waitUntil([&] { return terminations() >= count; });
    }

    QStringList entireLines() const
    {
        QStringList lines;
        for (const Event& e : m_events)
            if (e.kind == Event::Line)
                lines << e.text;
        return lines;
    }

    // Starts `command` and waits for its end; returns the exit code.
    int runToEnd(const ToolCommand& command)
    {
        m_events.clear();
        EXPECT_TRUE(m_runner.start(command));
        EXPECT_TRUE(waitForTerminations(1)) << command.commandLine.toStdString();
        EXPECT_FALSE(m_runner.isRunning());
        return m_events.empty() ? -1 : m_events.back().code;
    }

    // Waits for the stub's "pids <tool> <sleeper>" line.
    std::pair<pid_t, pid_t> waitForPids()
    {
        QStringList parts;
        const bool seen = waitUntil([&] {
            for (const Event& e : m_events)
                if (e.kind == Event::Line && e.text.startsWith(u"pids ")) {
                    parts = e.text.split(u' ');
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(seen);
        if (parts.size() != 3)
            return {0, 0};
        return {parts[1].toInt(), parts[2].toInt()};
    }

    ProcessRunner m_runner;
    std::vector<Event> m_events;
    std::function<void(const QString&)> m_onLine;
};

TEST_F(ProcessRunnerTest, HandsOverLinesInOrderAndTerminatesAfterTheLast)
{
    EXPECT_EQ(runToEnd(shell(QStringLiteral("printf 'one\\ntwo\\r\\nthree\\rfour\\n\\nla'; printf 'st'; exit 3"))), 3);

    EXPECT_EQ(entireLines(), (QStringList{u"one"_s, u"two"_s, u"three"_s, u"four"_s, QString()}));
    ASSERT_GE(m_events.size(), 2U);
    EXPECT_EQ(terminations(), 1);
    EXPECT_EQ(m_events.back().kind, Event::Terminated);
    // The unfinished last line comes through whole, before the end.
    const Event& last = m_events[m_events.size() - 2];
    EXPECT_EQ(last.kind, Event::Beginning);
    EXPECT_EQ(last.text, u"last"_s);
    EXPECT_EQ(m_runner.processId(), 0);
}

TEST_F(ProcessRunnerTest, CrOnlyProgressLinesArriveOneByOne)
{
    EXPECT_EQ(runToEnd(stub(300, 0, 0)), 0);

    QStringList expected;
    for (int i = 1; i <= 300; ++i)
        expected << QStringLiteral("%1.000 kB / %1.00 sec (%1.5%)").arg(i);
    expected << QStringLiteral("done");
    EXPECT_EQ(entireLines(), expected);
    EXPECT_EQ(terminations(), 1);
}

TEST_F(ProcessRunnerTest, BulkOutputArrivesWholeAndInOrder)
{
    // Megabytes at once: read in several goes, none lost, none reordered.
    EXPECT_EQ(runToEnd(shell(QStringLiteral("seq 1 400000"))), 0);
    const QStringList lines = entireLines();
    ASSERT_EQ(lines.size(), 400000);
    bool inOrder = true;
    for (int i = 0; i < lines.size() && inOrder; ++i)
        inOrder = lines[i] == QString::number(i + 1);
    EXPECT_TRUE(inOrder);
}

TEST_F(ProcessRunnerTest, ExitCodesArePassedOnAndACrashNeverReadsAsSuccess)
{
    const std::pair<const char*, int> cases[] = {
        {"exit 0", 0},   {"exit 1", 1},   {"exit 2", 2},   {"exit 42", 42}, {"exit 255", 255},
        // Killed by a signal: 128 + the signal number, as a shell reports it.
        {"kill -SEGV $$", 128 + SIGSEGV}, {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const auto& [script, code] : cases)
        EXPECT_EQ(runToEnd(shell(QString::fromUtf8(script))), code) << script;
}

TEST_F(ProcessRunnerTest, ToolRunsUnderTheCLocale)
{
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    runToEnd(shell(QStringLiteral("printf '%s\\n' \"$LC_ALL\"")));
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
    EXPECT_EQ(entireLines(), QStringList{u"C"_s});
}

TEST_F(ProcessRunnerTest, StopKillsTheToolAndWhatItStartedThenReports259Once)
{
    ASSERT_TRUE(m_runner.start(stub(2, 600, 0)));
    const auto [tool, sleeper] = waitForPids();
    ASSERT_GT(tool, 0);
    const int sleeperHandle = openProcess(sleeper);
    ASSERT_GE(sleeperHandle, 0);

    m_runner.stop();
    EXPECT_FALSE(m_runner.isRunning());
    const std::size_t eventsAtStop = m_events.size();
    ASSERT_TRUE(waitForTerminations(1));

    ASSERT_EQ(m_events.size(), eventsAtStop + 1) << "nothing but the report after a stop";
    EXPECT_EQ(m_events.back().code, ProcessRunner::StoppedExitCode);
    // Reported only once the tool has been reaped.
    EXPECT_FALSE(procEntryExists(tool));
    EXPECT_TRUE(waitUntilGone(sleeperHandle));

    // A later run's end comes after any stray report of the stopped one would have.
    EXPECT_EQ(runToEnd(shell(QStringLiteral("exit 4"))), 4);
    EXPECT_EQ(terminations(), 1);
}

TEST_F(ProcessRunnerTest, StopFromALineHandlerEndsTheHandOver)
{
    m_onLine = [this](const QString&) { m_runner.stop(); };
    ASSERT_TRUE(m_runner.start(stub(500, 0, 0)));
    ASSERT_TRUE(waitForTerminations(1));

    ASSERT_EQ(m_events.size(), 2U);
    EXPECT_EQ(m_events[0].text, u"1.000 kB / 1.00 sec (1.5%)"_s);
    EXPECT_EQ(m_events[1].kind, Event::Terminated);
    EXPECT_EQ(m_events[1].code, ProcessRunner::StoppedExitCode);
}

TEST_F(ProcessRunnerTest, NestedEventLoopInALineHandlerKeepsTheOrder)
{
    // The window repaints from inside its line handler; output and the end that
    // arrive meanwhile must wait for the lines already read.
    const QString dir = test_env::freshDir(QStringLiteral("nested"));
    const QString go = dir + QStringLiteral("/go");
    const QString written = dir + QStringLiteral("/written");
    m_onLine = [&](const QString& line) {
        if (line != u"a")
            return;
        test_env::writeFile(go, {});
        waitUntil([&] { return QFile::exists(written); });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    const QString script = QStringLiteral(
        "printf 'a\\nb\\n'; while [ ! -e \"$0\" ]; do sleep 0.01; done; printf 'c\\n'; : > \"$1\"; exit 6");
    ASSERT_TRUE(m_runner.start(shell(script, {go, written})));
    ASSERT_TRUE(waitForTerminations(1));

    EXPECT_EQ(entireLines(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(m_events.back().kind, Event::Terminated);
    EXPECT_EQ(m_events.back().code, 6);
}

TEST_F(ProcessRunnerTest, StartWhileRunningStopsTheOldRunAndEachStartEndsOnce)
{
    ASSERT_TRUE(m_runner.start(stub(0, 600, 0)));
    const auto [tool, sleeper] = waitForPids();
    const int sleeperHandle = openProcess(sleeper);
    ASSERT_GE(sleeperHandle, 0);

    ASSERT_TRUE(m_runner.start(shell(QStringLiteral("echo second; exit 5"))));
    ASSERT_TRUE(waitForTerminations(2));

    std::vector<int> codes;
    for (const Event& e : m_events)
        if (e.kind == Event::Terminated)
            codes.push_back(e.code);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{5, ProcessRunner::StoppedExitCode}));
    EXPECT_TRUE(entireLines().contains(u"second"_s));
    EXPECT_FALSE(procEntryExists(tool));
    EXPECT_TRUE(waitUntilGone(sleeperHandle));
}

TEST_F(ProcessRunnerTest, ToolThatCannotStartReportsStartFailedThen127)
{
    const QString notExecutable = test_env::freshDir(QStringLiteral("tools")) + QStringLiteral("/wget");
    test_env::writeFile(notExecutable, "#!/bin/sh\nexit 0\n");

    const ToolCommand commands[] = {
        ToolCommandBuilder(u"/nonexistent/kovinta/wget"_s).option(u"--tries", u"3"_s).command(),
        ToolCommandBuilder(u"kovinta-no-such-tool"_s).command(),
        ToolCommandBuilder(notExecutable).option(u"-V").command(),
        ToolCommandBuilder(QString()).option(u"--no-proxy").command(),
    };
    for (const ToolCommand& command : commands) {
        const std::string shown = command.commandLine.toStdString();
        m_events.clear();
        ASSERT_TRUE(m_runner.start(command));
        // Never reported from inside start(): the caller finishes its own steps first.
        EXPECT_TRUE(m_events.empty()) << shown;
        ASSERT_TRUE(waitForTerminations(1)) << shown;
        ASSERT_EQ(m_events.size(), 2U) << shown;
        EXPECT_EQ(m_events[0].kind, Event::StartFailed);
        EXPECT_EQ(m_events[0].text, command.commandLine);
        EXPECT_EQ(m_events[1].code, ProcessRunner::StartFailedExitCode);
        EXPECT_FALSE(m_runner.isRunning());
    }
}

TEST_F(ProcessRunnerTest, EmptyCommandStartsNothing)
{
    EXPECT_FALSE(m_runner.start(ToolCommand{}));
    EXPECT_FALSE(m_runner.isRunning());
    m_runner.stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_events.empty());
}

TEST(ProcessRunnerEnd, DestroyingTheRunnerEndsItsTool)
{
    pid_t tool = 0;
    int sleeperHandle = -1;
    {
        ProcessRunner runner;
        QStringList pids;
        QObject::connect(&runner, &ProcessRunner::newLine, &runner, [&](const QString& line, OutputType) {
            if (line.startsWith(u"pids "))
                pids = line.split(u' ');
        });
        ASSERT_TRUE(runner.start(stub(0, 600, 0)));
        ASSERT_TRUE(waitUntil([&] { return pids.size() == 3; }));
        tool = pids[1].toInt();
        sleeperHandle = openProcess(pids[2].toInt());
        ASSERT_GE(sleeperHandle, 0);
    }
    EXPECT_FALSE(procEntryExists(tool));
    EXPECT_TRUE(waitUntilGone(sleeperHandle));
}

TEST(ProcessRunnerDeath, ToolDiesWhenTheProgramIsKilled)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    // exec keeps the pid: the tool that prints "ready" is the one that sleeps.
    const ToolCommand toolCommand = shell(QStringLiteral("echo ready; exec '%1' 600").arg(sleep));

    QProcess helper;
    helper.start(QStringLiteral(KOVINTA_RUNNER_HELPER), QStringList{toolCommand.program} + toolCommand.arguments);
    ASSERT_TRUE(helper.waitForStarted(30000));
    ASSERT_TRUE(helper.waitForReadyRead(30000));
    const pid_t tool = helper.readLine().trimmed().toInt();
    ASSERT_GT(tool, 0);
    const int toolHandle = openProcess(tool);
    ASSERT_GE(toolHandle, 0);

    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_TRUE(waitUntilGone(toolHandle)) << "the tool outlived the program";
}

}  // namespace

// ffmpeg finishes its file on SIGINT and writes on meanwhile: a graceful stop
// signals the tool alone, keeps reading (and dropping) its output so that no
// write of it breaks, and reports the stop once, after the tool has ended.
TEST_F(ProcessRunnerTest, GracefulStopLetsTheToolFinishWhatItWritesAndReportsOnce)
{
    const QString marker = test_env::freshDir() + u"/finished"_s;
    const QString script =
        u"trap 'i=0; while [ $i -lt 3000 ]; do echo closing $i; i=$((i+1)); done; echo done > \"%1\"; exit 0' INT;"
        u" echo ready; while :; do sleep 0.05; done"_s.arg(marker);
    ASSERT_TRUE(m_runner.start(shell(script), {SIGINT, 60000}));
    ASSERT_TRUE(waitUntil([&] { return entireLines().contains(u"ready"_s); }));
    const qint64 tool = m_runner.processId();

    m_runner.stop();
    EXPECT_FALSE(m_runner.isRunning());
    const std::size_t eventsAtStop = m_events.size();
    ASSERT_TRUE(waitForTerminations(1));

    ASSERT_EQ(m_events.size(), eventsAtStop + 1) << "no lines of a stopped run";
    EXPECT_EQ(m_events.back().code, ProcessRunner::StoppedExitCode);
    // Written after 3000 lines into the pipe: a closed pipe would have ended the tool first.
    EXPECT_EQ(test_env::readFile(marker), QByteArray("done\n"));
    EXPECT_FALSE(procEntryExists(tool));
    EXPECT_EQ(runToEnd(shell(QStringLiteral("exit 3"))), 3);
    EXPECT_EQ(terminations(), 1);
}

TEST_F(ProcessRunnerTest, GracefulStopKillsAToolThatIgnoresTheSignal)
{
    ASSERT_TRUE(m_runner.start(shell(u"trap '' INT; echo ready; exec sleep 600"_s), {SIGINT, 200}));
    ASSERT_TRUE(waitUntil([&] { return entireLines().contains(u"ready"_s); }));
    const qint64 tool = m_runner.processId();
    const int handle = openProcess(static_cast<pid_t>(tool));
    ASSERT_GE(handle, 0);

    m_runner.stop();
    ASSERT_TRUE(waitForTerminations(1));
    EXPECT_EQ(m_events.back().code, ProcessRunner::StoppedExitCode);
    EXPECT_TRUE(waitUntilGone(handle));
    EXPECT_EQ(terminations(), 1);
}
