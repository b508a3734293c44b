// The download engine's side of the window: the display of a run (busy state,
// gauge, panels, tray), the end of a download, Stop. The engine runs the tools.
#include "window/main_window.h"

#include "core/link_patterns.h"
#include "core/run_state.h"
#include "core/logger.h"
#include "download/download_engine.h"
#include "download/ffmpeg_command.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"
#include "window/image_list.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <cstdio>
#include <exception>

void Tfrm_main::Connect_download_handlers()
{
    // The window's running flags follow the engine's runs; connected first, so
    // that every other handler of a start or an end sees them as they are.
    connect(engine, &DownloadEngine::running, this, [this] {
        RunState.rtmp_download_running = engine->tool() == DownloadTool::Rtmpdump;
        RunState.http_download_running = !RunState.rtmp_download_running;
    });
    connect(engine, &DownloadEngine::finished, this, [] {
        RunState.rtmp_download_running = false;
        RunState.http_download_running = false;
    });
    Connect_engine_log(engine);
    connect(engine, &DownloadEngine::running, this, &Tfrm_main::Show_running);
    connect(engine, &DownloadEngine::progress, this, &Tfrm_main::Show_progress);
    connect(engine, &DownloadEngine::finished, this, &Tfrm_main::Download_ended);
    connect(engine, &DownloadEngine::refused, this, &Tfrm_main::Stop_download);
    connect(engine, &DownloadEngine::toolStartFailed, this, &Tfrm_main::doscomStartFailed);
    connect(engine, &DownloadEngine::resolutionEnded, this, [this](bool toolStarted) {
        // A failure while hidden says so at the tray; a stop is no failure.
        if (!toolStarted && !m_stopping)
            Report_hidden_failure();
        Q_EMIT resolutionEnded(toolStarted);
    });
    // The Stop button is also the window's cancel button: Escape presses it (its
    // shortcut, set with the layout).
    connect(btn_stop, &QPushButton::clicked, this, &Tfrm_main::btn_stopClick);
}

void Tfrm_main::doscomNewLine(const QString& NewLine, OutputType Type)
{
    engine->toolLine(NewLine, Type);
}

DownloadOutcome Tfrm_main::lastDownloadOutcome() const
{
    return engine->lastOutcome();
}

void Tfrm_main::Show_running(double durationSeconds)
{
    // Beside other entries the status bar shows them all (Show_queue_runs_total).
    if (Queue_runs_beside())
        return;
    if (durationSeconds > 0)
        Set_panel_text(formatDuration(durationSeconds), 2);
    gprg->setTextVisible(true);
    Set_tray_animation(true);
}

void Tfrm_main::Show_progress(const ProgressUpdate& update)
{
    if (Queue_runs_beside())
        return;
    if (update.total)
        Set_panel_text(*update.total, 2);
    if (update.downloaded)
        Set_panel_text(*update.downloaded, 1);
    if (update.gauge)
        gprg->setValue(*update.gauge);
    // Repaint now, so that the display keeps up with rtmpdump, which prints
    // faster than the window gets back to its event loop.
    if (update.gauge && RunState.rtmp_download_running)
        QCoreApplication::processEvents();
}

void Tfrm_main::Download_ended(DownloadOutcome outcome)
{
    if (outcome == DownloadOutcome::Complete) {
        Report_hidden_completion();
        // The next download proposes the same folder, without a file name.
        edt_savename->setEditText(directoryPart(edt_savename->currentText()));
    } else if (outcome == DownloadOutcome::Failed) {
        Report_hidden_failure();
    }
    Stop_download();
}

void Tfrm_main::doscomStartFailed(const QString& CommandLine)
{
    const QString text = Text(Msg::ToolDoesNotExist).arg(CommandLine);
    if (m_toolErrorsToStderr) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    // Not modal: the termination report that follows must reach the window while
    // the box is up, and nothing may wait on the user.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Kovinta"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("doscom_error"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void Tfrm_main::Stop_download()
{
    Stop_run(true);
}

void Tfrm_main::Stop_run(bool stopList)
{
    try {
        // The tool's end is reported once it has gone; a resolution ends here.
        const bool listStopped = stopList && Stop_list();
        m_stopping = true;
        const bool stopped = engine->stop() || listStopped;
        m_stopping = false;
        if (!stopped)
            return;
        Show_idle();
        Show_queue_runs_total();  // entries on engines of their own go on
    } catch (const std::exception& error) {
        Log(Text(Msg::CriticalErrorTag) + QString::fromUtf8(error.what()));
    }
}

void Tfrm_main::Show_idle()
{
    Set_busy_buttons(false);
    gprg->setTextVisible(false);
    gprg->setValue(0);
    Set_tray_animation(false);
    Set_panel_text(QString(), 1);
    Set_panel_text(QString(), 2);
}

void Tfrm_main::Set_busy_buttons(bool busy)
{
    // With the queue, Download stays on while busy: it adds to the queue.
    btn_download->setEnabled(!busy || AppSettings.queue_links);
    btn_stop->setEnabled(busy);
}

void Tfrm_main::btn_stopClick()
{
    // The queue stops with its entries; Download goes on with the next one.
    m_queueHalted = true;
    for (const quint64 id : Queue_ids_beside())
        Stop_queue_run(id);
    Stop_download();
}

void Tfrm_main::Set_panel_text(const QString& text, int index)
{
    if (index == 1 || index == 2) {
        advbar_panel[index]->setText(text);
        Name_status_panels();
    }
}

// Set_tray_animation is the tray's: main_window_tray.cpp.
