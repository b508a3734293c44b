// The Queue page: the table of the queue and its buttons. Everything here acts
// on m_queue and hands the result to the table's model; what runs the queue is
// in main_window_queue.cpp.
#include "window/main_window.h"

#include "download/download_engine.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"
#include "window/queue_table_model.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>

void Tfrm_main::Show_queue()
{
    m_queueModel->show(m_queue.entries());
}

void Tfrm_main::Show_running_queue_entry(quint64 id)
{
    const int row = m_queueModel->rowOf(id);
    if (row >= 0)
        tbl_queue->scrollTo(m_queueModel->index(row, 0));
}

void Tfrm_main::Show_queue_progress(const DownloadEngine* runEngine, const ProgressUpdate& update)
{
    QueueRun* const run = Queue_run_on(runEngine);
    if (!run || run->removed)
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    m_queueModel->showProgress(run->id, update, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    if (update.gauge) {
        run->percent = *update.gauge;
        Show_queue_runs_total();
    }
}

void Tfrm_main::Name_queue_controls()
{
    m_queueModel->setRussian(AppSettings.language != 0);
    tbl_queue->setAccessibleName(Text(Msg::NameQueue));
    const std::pair<QPushButton*, Msg> buttons[] = {
        {btn_queue_up, Msg::NameQueueUp},         {btn_queue_down, Msg::NameQueueDown},
        {btn_queue_remove, Msg::NameQueueRemove}, {btn_queue_retry, Msg::NameQueueRetry},
        {btn_queue_clear, Msg::NameQueueClear},   {btn_queue_folder, Msg::NameQueueFolder},
        {btn_queue_top, Msg::NameQueueTop},       {btn_queue_bottom, Msg::NameQueueBottom},
        {btn_queue_add, Msg::NameQueueAdd},       {btn_queue_copy, Msg::NameQueueCopy},
        {btn_queue_pause_now, Msg::NameQueuePauseNow},   {btn_queue_stop, Msg::NameQueueStop},
    };
    for (const auto& [button, name] : buttons)
        button->setAccessibleName(Text(name));
    se_queue_parallel->setAccessibleName(Text(Msg::NameQueueParallel));
    se_queue_parallel->setToolTip(Text(Msg::NameQueueParallel));
    Show_queue_paused();
}

quint64 Tfrm_main::Selected_queue_entry() const
{
    const QModelIndex current = tbl_queue->currentIndex();
    if (!current.isValid() || !tbl_queue->selectionModel()->isRowSelected(current.row()))
        return 0;
    return m_queueModel->idAt(current.row());
}

QList<quint64> Tfrm_main::Selected_queue_entries() const
{
    QModelIndexList rows = tbl_queue->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<quint64> ids;
    for (const QModelIndex& row : std::as_const(rows))
        ids << m_queueModel->idAt(row.row());
    return ids;
}

void Tfrm_main::btn_queue_upClick()
{
    if (m_queue.moveUp(Selected_queue_entry())) {
        Save_queue();
        Show_queue();
    }
}

void Tfrm_main::btn_queue_downClick()
{
    if (m_queue.moveDown(Selected_queue_entry())) {
        Save_queue();
        Show_queue();
    }
}

void Tfrm_main::btn_queue_removeClick()
{
    const QList<quint64> ids = Selected_queue_entries();
    if (ids.isEmpty())
        return;
    for (const quint64 id : ids) {
        // An entry under way is stopped first; it is gone, so it is not
        // cancelled. What an unfinished entry downloaded goes with it.
        if (QueueRun* run = Queue_run(id)) {
            run->removed = true;
            run->engine->discardWhenStopped();
            Stop_queue_run(id);
        } else if (const QueueEntry* entry = m_queue.find(id); entry && entry->state != QueueState::Done) {
            DownloadEngine::discardPartial(entry->link, entry->file);
        }
        m_queue.remove(id);
    }
    Save_queue();
    Show_queue();
    QTimer::singleShot(0, this, &Tfrm_main::Start_queue);
}

void Tfrm_main::btn_queue_retryClick()
{
    bool waiting = false;
    for (const quint64 id : Selected_queue_entries())
        waiting = m_queue.retry(id) || waiting;  // only a failed or cancelled one
    if (!waiting)
        return;
    m_queueHalted = false;
    Save_queue();
    Show_queue();
    Start_queue();
}

void Tfrm_main::btn_queue_clearClick()
{
    m_queue.clearDone();
    Save_queue();
    Show_queue();
}

void Tfrm_main::btn_queue_folderClick()
{
    const QueueEntry* entry = m_queue.find(Selected_queue_entry());
    if (!entry)
        return;
    const QString folder = directoryPart(entry->file);
    Open_folder(folder.isEmpty() ? m_options.folder.saveDir : folder);
}

void Tfrm_main::tbl_queueDoubleClicked(const QModelIndex& index)
{
    const QueueEntry* entry = m_queue.find(m_queueModel->idAt(index.row()));
    if (entry && entry->state == QueueState::Done)
        Open_file(entry->file);
}
