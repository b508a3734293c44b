#include "download/process_runner.h"

#include "download/command_line.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// SIGKILL to the tool's process group: the tool and whatever it started. Only
// while the tool is still our unreaped child (running or a zombie): once QProcess
// has reaped it, its id may already belong to another process. QProcess can
// still read as running for a moment after the reap, while it drains the pipe.
void killTree(QProcess* process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    const auto pid = static_cast<pid_t>(process->processId());
    if (pid <= 0)
        return;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0)
        return;
    // The group may not exist yet when the child has not reached setpgid().
    if (::kill(-pid, SIGKILL) != 0)
        ::kill(pid, SIGKILL);
}

}  // namespace

ProcessRunner::ProcessRunner(QObject* parent) : QObject(parent) {}

ProcessRunner::~ProcessRunner()
{
    // A tool must not outlive the program: kill what still runs and reap it
    // (after SIGKILL that takes no time), without reporting anything any more.
    const auto processes = findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    for (QProcess* process : processes) {
        process->disconnect(this);
        killTree(process);
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(2000);
    }
}

bool ProcessRunner::start(const QString& commandLine)
{
    QStringList arguments = splitCommandLine(commandLine);
    if (arguments.isEmpty())
        return false;
    if (isRunning())
        stop();
    const QString program = arguments.takeFirst();

    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The tools never read input; a closed input can never leave one waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // wget translates its "Length:" line (seen with wget 1.21 under ru_RU), and
    // the progress expressions read the untranslated output.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process->setProcessEnvironment(environment);

    // Runs in the child between fork and exec (async-signal-safe calls only).
    // Its own process group lets stop() kill what the tool started too. The
    // death signal kills the tool when the program dies, even by SIGKILL; it is
    // tied to the thread that forked, which is the runner's thread (the GUI
    // thread, alive as long as the program). A parent that died before prctl()
    // sends no signal, hence the getppid() check.
    const pid_t parentPid = ::getpid();
    process->setChildProcessModifier([parentPid] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parentPid)
            ::_exit(StartFailedExitCode);
    });

    m_process = process;
    m_commandLine = commandLine;
    m_splitter.reset();
    m_exitCode = 0;
    m_exited = false;
    ++m_generation;

    connect(process, &QProcess::readyReadStandardOutput, this, &ProcessRunner::pump);
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        onFinished(process, exitCode, status == QProcess::CrashExit);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFailedToStart(process);
    });

    m_starting = true;
    process->start(program, arguments);
    m_starting = false;
    return true;
}

void ProcessRunner::stop()
{
    if (m_process == nullptr)
        return;
    QProcess* const process = m_process;
    m_process = nullptr;
    m_exited = false;
    ++m_generation;
    detach(process);
}

bool ProcessRunner::isRunning() const
{
    return m_process != nullptr;
}

qint64 ProcessRunner::processId() const
{
    return m_process != nullptr ? m_process->processId() : 0;
}

void ProcessRunner::pump()
{
    // A slot may run a nested event loop (the window repaints on progress);
    // the output it would deliver there is picked up by the outer call, so lines
    // keep their order.
    if (m_process == nullptr || m_pumpingGeneration == m_generation)
        return;
    const quint64 generation = m_generation;
    const quint64 outerGeneration = m_pumpingGeneration;
    m_pumpingGeneration = generation;
    QProcess* const process = m_process;
    std::vector<OutputLine> lines;
    while (generation == m_generation && process->bytesAvailable() > 0) {
        lines.clear();
        m_splitter.feed(process->readAll(), lines);
        for (const OutputLine& line : lines) {
            Q_EMIT newLine(line.text, line.type);
            if (generation != m_generation)
                break;
        }
    }
    m_pumpingGeneration = outerGeneration;
    if (generation == m_generation && m_exited)
        finishRun();
}

void ProcessRunner::onFinished(QProcess* process, int exitCode, bool crashed)
{
    if (process != m_process)
        return;
    // QProcess gives the signal number for a crash; report it as a shell does,
    // so that it can never read as success.
    m_exitCode = crashed ? 128 + exitCode : exitCode;
    m_exited = true;
    pump();
}

void ProcessRunner::onFailedToStart(QProcess* process)
{
    if (process != m_process)
        return;
    m_process = nullptr;
    ++m_generation;
    process->disconnect(this);
    process->deleteLater();
    const QString commandLine = m_commandLine;
    // QProcess reports some failures from inside start(); the caller hears of
    // the end only after start() has returned.
    if (m_starting)
        QMetaObject::invokeMethod(this, [this, commandLine] { reportStartFailure(commandLine); },
                                  Qt::QueuedConnection);
    else
        reportStartFailure(commandLine);
}

void ProcessRunner::reportStartFailure(const QString& commandLine)
{
    Q_EMIT startFailed(commandLine);
    Q_EMIT terminated(StartFailedExitCode);
}

void ProcessRunner::finishRun()
{
    QProcess* const process = m_process;
    const int exitCode = m_exitCode;
    m_process = nullptr;
    m_exited = false;
    ++m_generation;
    process->disconnect(this);
    process->deleteLater();
    Q_EMIT terminated(exitCode);
}

void ProcessRunner::detach(QProcess* process)
{
    process->disconnect(this);
    const auto reportStop = [this, process] {
        process->disconnect(this);
        process->deleteLater();
        Q_EMIT terminated(StoppedExitCode);
    };
    if (process->state() == QProcess::NotRunning) {
        // Already gone (it ended while its last lines were being handed over).
        QMetaObject::invokeMethod(this, reportStop, Qt::QueuedConnection);
        return;
    }
    // The stop is reported once the tool has really gone, so that nothing of it
    // is left when the caller hears of the end.
    connect(process, &QProcess::finished, this, reportStop);
    connect(process, &QProcess::errorOccurred, this, [reportStop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            reportStop();
    });
    killTree(process);
}
