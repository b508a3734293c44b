#pragma once

#include "download/line_splitter.h"
#include "download/tool_command.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QProcess;
class QSocketNotifier;

// How ProcessRunner::stop() ends a run. By default the tool is killed at once.
// A tool that must finish what it writes (ffmpeg closes its MP4 on SIGINT;
// killed, it leaves a file no player opens) is sent `signal` instead and killed
// only when it is still there after `graceMs`.
struct GracefulStop {
    int signal = 0;  // 0: kill at once
    int graceMs = 0;
};

// Runs one console tool at a time, hidden, and hands its output over line by
// line (stdout and stderr merged, cut by LineSplitter). Event driven: lines and
// the end arrive through the event loop of the thread that owns the runner.
//
// Every start is answered by exactly one terminated(), after the run's last
// line: the tool's exit code; 128 + the signal number for a tool killed by a
// signal (a crash); StoppedExitCode after stop(); StartFailedExitCode, preceded
// by startFailed(), when the tool cannot be started.
//
// Tools run with LC_ALL=C, so that their output reads the same under every
// locale (wget translates its "Length:" line), and die with the program.
//
// The output comes through a pipe of the runner's own rather than QProcess's: a
// trickle of tiny writes (wget's dot progress is one write per kilobyte) is read
// at most once a millisecond, so a download costs the program a few thousand
// wake-ups instead of one per kilobyte. Bulk output is read at once.
class ProcessRunner final : public QObject {
    Q_OBJECT

public:
    // The code that reports a stop (on Windows, the code of a process that is
    // still running).
    static constexpr int StoppedExitCode = 259;
    // As a shell reports a command it cannot run.
    static constexpr int StartFailedExitCode = 127;

    explicit ProcessRunner(QObject* parent = nullptr);
    ~ProcessRunner() override;

    // Starts `command.program` with `command.arguments`, without a shell: each
    // argument reaches the tool as it stands. A command with neither a program
    // nor arguments does nothing and returns false; any other program that
    // cannot be started (an empty name too) is reported by startFailed() with
    // `command.commandLine`. A run that is still going is stopped first, as by
    // stop().
    bool start(const ToolCommand& command, GracefulStop graceful = {});
    // Kills the tool (and anything it started in its process group) without
    // waiting, or asks it to end as the run's GracefulStop says;
    // terminated(StoppedExitCode) follows once the tool is gone. No lines of the
    // stopped run are handed over any more.
    void stop();
    // True from start() until stop() or the termination report.
    bool isRunning() const;
    // The tool's process id while it runs, else 0.
    qint64 processId() const;

Q_SIGNALS:
    void newLine(const QString& line, OutputType type);
    void terminated(int exitCode);
    void startFailed(const QString& commandLine);

private:
    void pump();
    void onOutputReady();
    QByteArray readOutput();
    void closeOutput();
    void onFinished(QProcess* process, int exitCode, bool crashed);
    void onFailedToStart(QProcess* process);
    void reportStartFailure(const QString& commandLine);
    void finishRun();
    void detach(QProcess* process);
    void drainOutput(QProcess* process);

    QProcess* m_process = nullptr;
    int m_outputFd = -1;  // read end of the tool's stdout and stderr
    QSocketNotifier* m_outputNotifier = nullptr;
    QTimer m_readPause;   // re-arms the notifier after a small read
    bool m_outputEof = false;
    qsizetype m_readTotal = 0;  // bytes read since the notifier last fired
    QString m_commandLine;
    LineSplitter m_splitter;
    quint64 m_generation = 0;  // changes whenever a run starts or ends, to notice it from a slot
    int m_exitCode = 0;
    bool m_exited = false;
    quint64 m_pumpingGeneration = 0;  // the run whose output is being handed over
    bool m_starting = false;
    GracefulStop m_graceful;  // of the current run
};
