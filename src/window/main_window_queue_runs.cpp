// Entries under way. The first runs on the window's engine and shows in the
// status bar as any download does; with "queue parallel" above 1 the others
// each get an engine of their own, their rows show their progress, their log
// lines name them and the status bar shows how many run and their average.
#include "window/main_window.h"

#include "core/log_text.h"
#include "core/logger.h"
#include "download/download_engine.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"
#include "window/queue_table_model.h"

#include <QProgressBar>
#include <QTimer>

#include <algorithm>

Tfrm_main::QueueRun* Tfrm_main::Queue_run(quint64 id)
{
    const auto run = std::find_if(m_queueRuns.begin(), m_queueRuns.end(),
                                  [id](const QueueRun& each) { return each.id == id; });
    return run != m_queueRuns.end() ? &*run : nullptr;
}

Tfrm_main::QueueRun* Tfrm_main::Queue_run_on(const DownloadEngine* runEngine)
{
    const auto run = std::find_if(m_queueRuns.begin(), m_queueRuns.end(),
                                  [runEngine](const QueueRun& each) { return each.engine == runEngine; });
    return run != m_queueRuns.end() ? &*run : nullptr;
}

QString Tfrm_main::Queue_run_name(const QString& link, const QString& file)
{
    const QString name = fileNamePart(file);
    return name.isEmpty() ? trimBlanksAndControls(link) : name;
}

quint64 Tfrm_main::Queue_current() const
{
    for (const QueueRun& run : m_queueRuns) {
        if (run.engine == engine)
            return run.id;
    }
    return 0;
}

bool Tfrm_main::Queue_runs_beside() const
{
    return std::any_of(m_queueRuns.cbegin(), m_queueRuns.cend(),
                       [this](const QueueRun& run) { return run.engine != engine; });
}

QList<quint64> Tfrm_main::Queue_ids_beside() const
{
    QList<quint64> ids;
    for (const QueueRun& run : m_queueRuns) {
        if (run.engine != engine)
            ids << run.id;
    }
    return ids;
}

int Tfrm_main::Downloads_under_way() const
{
    // The window's engine busy with a download of its own counts as one.
    const bool ownDownload = Download_busy() && Queue_current() == 0;
    return int(m_queueRuns.size()) + (ownDownload ? 1 : 0);
}

DownloadEngine* Tfrm_main::Make_queue_engine()
{
    auto* runEngine = new DownloadEngine(this);
    runEngine->setObjectName(QStringLiteral("engine_queue"));
    runEngine->setProgramDir(Local_dir());
    Connect_engine_log(runEngine);
    connect(runEngine, &DownloadEngine::toolStartFailed, this, &Tfrm_main::doscomStartFailed);
    connect(runEngine, &DownloadEngine::folderChosen, this, &Tfrm_main::Remember_save_folder);
    Connect_queue_engine(runEngine);
    return runEngine;
}

void Tfrm_main::Connect_queue_engine(DownloadEngine* runEngine)
{
    // The entry's file, once its request has settled it: a restart after a
    // crash goes on in this file.
    connect(runEngine, &DownloadEngine::targetChosen, this, [this, runEngine](const QString& file) {
        QueueRun* run = Queue_run_on(runEngine);
        if (!run || run->removed)
            return;
        run->name = fileNamePart(file);
        m_queue.setFile(run->id, file);
        Save_queue();
        Show_queue();
    });
    connect(runEngine, &DownloadEngine::running, this, [this, runEngine] {
        const QueueRun* run = Queue_run_on(runEngine);
        if (!run || run->removed)
            return;
        const quint64 id = run->id;
        m_queue.setState(id, QueueState::Downloading);
        Save_queue();
        Show_queue();
        Show_running_queue_entry(id);
        Show_queue_runs_total();
    });
    // The entry's row only: a long queue is not redrawn for each line.
    connect(runEngine, &DownloadEngine::progress, this,
            [this, runEngine](const ProgressUpdate& update) { Show_queue_progress(runEngine, update); });
    connect(runEngine, &DownloadEngine::finished, this, [this, runEngine](DownloadOutcome outcome) {
        const QueueRun* run = Queue_run_on(runEngine);
        if (!run) {
            // A download of its own (the queue switched on meanwhile): the
            // queue may go on now.
            QTimer::singleShot(0, this, &Tfrm_main::Start_queue);
            return;
        }
        Queue_entry_ended(run->id, outcome == DownloadOutcome::Complete    ? QueueState::Done
                                   : outcome == DownloadOutcome::Cancelled ? QueueState::Cancelled
                                                                           : QueueState::Failed);
    });
    connect(runEngine, &DownloadEngine::resolutionEnded, this, [this, runEngine](bool toolStarted) {
        const QueueRun* run = Queue_run_on(runEngine);
        if (toolStarted || !run)
            return;
        const bool stopped = run->stopping || (runEngine == engine && m_stopping);
        Queue_entry_ended(run->id, stopped ? QueueState::Cancelled : QueueState::Failed);
    });
}

void Tfrm_main::Connect_engine_log(DownloadEngine* runEngine)
{
    connect(runEngine, &DownloadEngine::message, this, [this, runEngine](Msg id, const QStringList& arguments) {
        Log_engine_line(runEngine, logger->messageText(id, arguments));
    });
    connect(runEngine, &DownloadEngine::text, this,
            [this, runEngine](const QString& text) { Log_engine_line(runEngine, text); });
    connect(runEngine, &DownloadEngine::debug, this,
            [this, runEngine](const QString& text) { Log_engine_line(runEngine, text, true); });
}

void Tfrm_main::Log_engine_line(const DownloadEngine* runEngine, const QString& text, bool debug)
{
    QueueRun* const run = Queue_run_on(runEngine);
    // Named whenever others may run beside it: an entry's lines are named
    // alike from its first to its last, also those logged before the next
    // entry started.
    const bool named = run && (m_queueRuns.size() > 1 || AppSettings.queue_parallel > 1);
    QString label;
    if (named) {
        label = run->name + QStringLiteral(": ");
        run->beside = true;
    }
    QStringList lines = logLines(text);
    if (run && !debug && !lines.isEmpty())
        run->lastLine = lines.constLast();
    // The balloon of the window's own run names its first error, found by its
    // tag at the start of a line: before the name goes in front.
    if (named && runEngine == engine && !debug) {
        for (const QString& line : std::as_const(lines)) {
            if (!m_report.reason.isEmpty())
                break;
            m_report.reason = errorReason(line);
        }
    }
    for (QString& line : lines)
        line.prepend(label);
    // Debug mode's "DEBUG: " goes before the first line, as for the window's own lines.
    if (debug)
        logger->debug(lines.join(QLatin1Char('\n')));
    else
        logger->text(lines.join(QLatin1Char('\n')));
}

void Tfrm_main::Stop_queue_run(quint64 id)
{
    QueueRun* const run = Queue_run(id);
    if (!run)
        return;
    if (run->engine == engine) {
        Stop_run(false);  // a list being read is no queue entry: it goes on
        return;
    }
    run->stopping = true;
    // A resolution ends at once, and the run with it: `run` is not used after.
    run->engine->stop();
}

void Tfrm_main::btn_queue_stopClick()
{
    for (const quint64 id : Selected_queue_entries()) {
        if (QueueRun* run = Queue_run(id)) {
            run->stoppedAlone = true;
            Stop_queue_run(id);
        }
    }
}

void Tfrm_main::Show_queue_runs_total()
{
    if (!Queue_runs_beside())
        return;  // the window's engine shows its own run
    int percent = 0;
    for (const QueueRun& run : m_queueRuns)
        percent += run.percent;
    percent /= int(m_queueRuns.size());
    Set_busy_buttons(true);
    gprg->setTextVisible(true);
    gprg->setValue(percent);
    Set_tray_animation(true);
    Set_panel_text(Text(Msg::QueueRunsTotal).arg(m_queueRuns.size()).arg(percent), 1);
    Set_panel_text(QString(), 2);
}

void Tfrm_main::Report_hidden_entry_end(quint64 id, QueueState state)
{
    const QueueEntry* entry = m_queue.find(id);
    if (!entry || (state != QueueState::Done && state != QueueState::Failed))
        return;
    const QString name = Queue_run_name(entry->link, entry->file);
    if (state == QueueState::Done) {
        Show_balloon(Text(Msg::BalloonComplete).arg(name), QSystemTrayIcon::Information);
        return;
    }
    QString text = Text(Msg::BalloonFailed).arg(name);
    if (const QString reason = errorReason(entry->message); !reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    Show_balloon(text, QSystemTrayIcon::Warning);
}

void Tfrm_main::Drop_queue_engines()
{
    for (const QueueRun& run : m_queueRuns) {
        if (run.engine == engine)
            continue;
        run.engine->disconnect(this);  // nothing it reports on its way out reaches the window
        delete run.engine;             // its tools are ended with it
    }
    std::erase_if(m_queueRuns, [this](const QueueRun& run) { return run.engine != engine; });
}
