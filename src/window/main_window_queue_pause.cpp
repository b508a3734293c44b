// Pausing the whole queue: what runs may finish (or, with Pause now, stops and
// keeps what it saved), nothing new starts until the queue is started again;
// the state is kept in queue.txt across restarts.
#include "window/main_window.h"

#include <QPushButton>

void Tfrm_main::btn_queue_pauseClick()
{
    Set_queue_paused(!m_queuePaused);
}

void Tfrm_main::btn_queue_pause_nowClick()
{
    Set_queue_paused(true);
    // Their ends come when the tools have gone; the entries then wait again.
    // A list being read is no queue entry: it goes on.
    QList<quint64> running;
    for (QueueRun& run : m_queueRuns) {
        run.pausedNow = true;
        running << run.id;
    }
    for (const quint64 id : std::as_const(running))
        Stop_queue_run(id);
}

void Tfrm_main::Set_queue_paused(bool paused)
{
    if (m_queuePaused == paused)
        return;
    m_queuePaused = paused;
    Save_queue();
    Show_queue_paused();
    Log(paused ? Msg::QueuePaused : Msg::QueueStarted);
    if (!paused) {
        m_queueHalted = false;
        Start_queue();
    }
}

void Tfrm_main::Show_queue_paused()
{
    if (!btn_queue_pause)
        return;  // named before the page is made
    btn_queue_pause->setText(Text(m_queuePaused ? Msg::QueueStartCaption : Msg::QueuePauseCaption));
    btn_queue_pause->setAccessibleName(Text(m_queuePaused ? Msg::NameQueueStart : Msg::NameQueuePause));
}
