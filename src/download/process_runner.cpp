#include "download/process_runner.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The tool's process id while it is still our unreaped child (running or a
// zombie), else 0: once QProcess has reaped it, its id may already belong to
// another process. QProcess can still read as running for a moment after the
// reap, while it drains the pipe.
pid_t unreapedPid(QProcess* process)
{
    if (process->state() == QProcess::NotRunning)
        return 0;
    const auto pid = static_cast<pid_t>(process->processId());
    if (pid <= 0)
        return 0;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0)
        return 0;
    return pid;
}

// SIGKILL to the tool's process group: the tool and whatever it started.
void killTree(QProcess* process)
{
    const pid_t pid = unreapedPid(process);
    if (pid == 0)
        return;
    // The group may not exist yet when the child has not reached setpgid().
    if (::kill(-pid, SIGKILL) != 0)
        ::kill(pid, SIGKILL);
}

// Sends `signal` to the tool alone.
void signalTool(QProcess* process, int signal)
{
    if (const pid_t pid = unreapedPid(process))
        ::kill(pid, signal);
}

const char kGraceProperty[] = "kovinta_grace_ms";
const char kSignalProperty[] = "kovinta_stop_signal";

// Reads and drops what a tool that was asked to end still writes: with the read
// end closed its next write would raise SIGPIPE (or fail), and the tool must
// live on to finish its file. The pipe is closed with the notifier.
class OutputDrain final : public QSocketNotifier {
public:
    OutputDrain(int fd, QObject* parent) : QSocketNotifier(fd, QSocketNotifier::Read, parent), m_fd(fd)
    {
        connect(this, &QSocketNotifier::activated, this, &OutputDrain::drain);
    }
    ~OutputDrain() override
    {
        setEnabled(false);
        ::close(m_fd);
    }

private:
    void drain()
    {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                continue;
            if (n == 0)
                setEnabled(false);  // at its end a pipe reads as ready for ever
            else if (errno == EINTR)
                continue;
            return;
        }
    }

    int m_fd;
};

// A read of at least this much means the tool is writing in bulk: read again at
// once. Less is a trickle, read again after the pause.
constexpr qsizetype kBulkRead = 16 * 1024;
// At most this much is handed to the splitter in one go, so that a flood of
// output still lets the window in between.
constexpr qsizetype kMaxRead = 1024 * 1024;
// What the pipe can hold meanwhile (best effort; the default is 64 KiB).
constexpr int kPipeSize = 1024 * 1024;

}  // namespace

ProcessRunner::ProcessRunner(QObject* parent) : QObject(parent)
{
    m_readPause.setSingleShot(true);
    m_readPause.setInterval(1);
    connect(&m_readPause, &QTimer::timeout, this, [this] {
        if (m_outputNotifier != nullptr)
            m_outputNotifier->setEnabled(true);
    });
}

ProcessRunner::~ProcessRunner()
{
    // A tool must not outlive the program: kill what still runs and reap it
    // (after SIGKILL that takes no time), without reporting anything any more.
    closeOutput();
    const auto processes = findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    for (QProcess* process : processes) {
        process->disconnect(this);
        // A tool that finishes its file on a signal gets its grace period here
        // too: the window closing while it saves must not spoil the file.
        const int grace = process->property(kGraceProperty).toInt();
        if (grace > 0 && process->state() != QProcess::NotRunning) {
            signalTool(process, process->property(kSignalProperty).toInt());
            process->waitForFinished(grace);
        }
        killTree(process);
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(2000);
    }
}

bool ProcessRunner::start(const ToolCommand& command, GracefulStop graceful)
{
    if (command.program.isEmpty() && command.arguments.isEmpty())
        return false;
    if (isRunning())
        stop();
    const QString commandLine = command.commandLine;

    // stdout and stderr share one pipe; the child gets its write end below.
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_commandLine = commandLine;
        QMetaObject::invokeMethod(this, [this, commandLine] { reportStartFailure(commandLine); },
                                  Qt::QueuedConnection);
        return true;
    }
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(pipeFds[0], F_SETPIPE_SZ, kPipeSize);
    const int writeFd = pipeFds[1];

    auto* process = new QProcess(this);
    // QProcess makes no output pipes of its own; the modifier points both
    // channels at ours.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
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
    process->setChildProcessModifier([parentPid, writeFd] {
        ::dup2(writeFd, STDOUT_FILENO);
        ::dup2(writeFd, STDERR_FILENO);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parentPid)
            ::_exit(StartFailedExitCode);
    });

    if (graceful.signal != 0) {
        process->setProperty(kSignalProperty, graceful.signal);
        process->setProperty(kGraceProperty, std::max(graceful.graceMs, 1));
    }
    m_graceful = graceful;
    m_process = process;
    m_commandLine = commandLine;
    m_splitter.reset();
    m_exitCode = 0;
    m_exited = false;
    ++m_generation;

    m_outputFd = pipeFds[0];
    m_outputEof = false;
    m_outputNotifier = new QSocketNotifier(m_outputFd, QSocketNotifier::Read, this);
    connect(m_outputNotifier, &QSocketNotifier::activated, this, &ProcessRunner::onOutputReady);
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        onFinished(process, exitCode, status == QProcess::CrashExit);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFailedToStart(process);
    });

    m_starting = true;
    process->start(command.program, command.arguments);
    m_starting = false;
    // Only the child writes: the end of its output is seen once it (and whatever
    // it started) has gone.
    ::close(writeFd);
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
    if (m_graceful.signal != 0 && process->state() != QProcess::NotRunning)
        drainOutput(process);
    else
        closeOutput();
    detach(process);
}

void ProcessRunner::drainOutput(QProcess* process)
{
    m_readPause.stop();
    delete m_outputNotifier;
    m_outputNotifier = nullptr;
    const int fd = m_outputFd;
    m_outputFd = -1;
    m_outputEof = false;
    if (fd >= 0)
        new OutputDrain(fd, process);  // goes, and closes the pipe, with the process object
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
    std::vector<OutputLine> lines;
    while (generation == m_generation) {
        const QByteArray bytes = readOutput();
        if (bytes.isEmpty())
            break;
        lines.clear();
        m_splitter.feed(bytes, lines);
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

void ProcessRunner::onOutputReady()
{
    m_outputNotifier->setEnabled(false);
    m_readTotal = 0;
    pump();
    // The run may have ended or been stopped while its lines were handed over.
    if (m_outputNotifier == nullptr || m_outputEof)
        return;
    if (m_readTotal >= kBulkRead)
        m_outputNotifier->setEnabled(true);
    else
        m_readPause.start();
}

QByteArray ProcessRunner::readOutput()
{
    QByteArray bytes;
    if (m_outputFd < 0 || m_outputEof)
        return bytes;
    char buffer[64 * 1024];
    while (bytes.size() < kMaxRead) {
        const ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n == 0) {
            // Every writer has gone; a pipe at its end reads as ready for ever.
            m_outputEof = true;
            if (m_outputNotifier != nullptr)
                m_outputNotifier->setEnabled(false);
        } else if (errno == EINTR) {
            continue;
        }
        break;
    }
    m_readTotal += bytes.size();
    return bytes;
}

void ProcessRunner::closeOutput()
{
    m_readPause.stop();
    delete m_outputNotifier;
    m_outputNotifier = nullptr;
    if (m_outputFd >= 0)
        ::close(m_outputFd);
    m_outputFd = -1;
    m_outputEof = false;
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
    closeOutput();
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
    closeOutput();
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
    if (m_graceful.signal == 0) {
        killTree(process);
        return;
    }
    signalTool(process, m_graceful.signal);
    // A tool that does not end in time is killed after all; the timer goes with
    // the process object, so it never fires at another process.
    QTimer::singleShot(m_graceful.graceMs, process, [process] { killTree(process); });
}
