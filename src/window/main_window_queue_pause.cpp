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
    if (m_queueCurrent == 0)
        return;
    // Its end comes when the tool has gone; the entry then waits again.
    m_queuePausingNow = true;
    Stop_run(false);  // a list being read is no queue entry: it goes on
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
