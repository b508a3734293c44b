// The download queue in the window: links requested while a download runs wait
// their turn and run as "queue parallel" allows, each through the same request
// as the Download button's; the list is kept in the program folder.
#include "window/main_window.h"

#include "core/logger.h"
#include "core/run_state.h"
#include "download/download_engine.h"
#include "download/download_request.h"
#include "download/partial_file.h"
#include "download/queue_file_writer.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>

void Tfrm_main::Connect_queue_handlers()
{
    connect(btn_queue_up, &QPushButton::clicked, this, &Tfrm_main::btn_queue_upClick);
    connect(btn_queue_down, &QPushButton::clicked, this, &Tfrm_main::btn_queue_downClick);
    connect(btn_queue_remove, &QPushButton::clicked, this, &Tfrm_main::btn_queue_removeClick);
    connect(btn_queue_retry, &QPushButton::clicked, this, &Tfrm_main::btn_queue_retryClick);
    connect(btn_queue_clear, &QPushButton::clicked, this, &Tfrm_main::btn_queue_clearClick);
    connect(btn_queue_folder, &QPushButton::clicked, this, &Tfrm_main::btn_queue_folderClick);
    connect(tbl_queue, &QAbstractItemView::doubleClicked, this, &Tfrm_main::tbl_queueDoubleClicked);
    connect(btn_queue_pause, &QPushButton::clicked, this, &Tfrm_main::btn_queue_pauseClick);
    connect(btn_queue_pause_now, &QPushButton::clicked, this, &Tfrm_main::btn_queue_pause_nowClick);
    connect(btn_queue_stop, &QPushButton::clicked, this, &Tfrm_main::btn_queue_stopClick);
    connect(logger, &Logger::line, this, [this](const QString& line) { m_lastLogLine = line; });
    m_queueWriter = new QueueFileWriter(Queue_file(), this);
    // Said once for a cause (a full disk fails every change alike); the next
    // change writes the whole queue again.
    connect(m_queueWriter, &QueueFileWriter::failed, this,
            [this](const QString& failure) { Log(Text(Msg::QueueFileUnwritten).arg(Queue_file(), failure)); });
    // After the window's own handlers: the end is logged and the window idle.
    Connect_queue_engine(engine);
}

QString Tfrm_main::Queue_file() const
{
    return Local_dir() + QStringLiteral("queue.txt");
}

void Tfrm_main::Load_queue()
{
    const LoadedQueue loaded = loadQueueFile(Queue_file());
    if (!loaded.setAside.isEmpty())
        Log(Text(Msg::QueueFileDamaged).arg(loaded.setAside));
    m_queueFileKept = !loaded.leftAlone;
    if (loaded.newerFormat)
        Log(Text(Msg::QueueFileNewer).arg(Queue_file()));
    else if (loaded.leftAlone)
        Log(Text(Msg::QueueFileNotSetAside).arg(Queue_file(), loaded.failure));
    m_queue.setEntries(loaded.entries);
    m_queuePaused = loaded.paused;
    Show_queue();
    Show_queue_paused();
    if (m_queuePaused)
        Log(Msg::QueueIsPaused);
    // What waited, and what was under way when the program ended, goes on.
    if (m_queue.nextWaiting() != 0)
        QTimer::singleShot(0, this, &Tfrm_main::Start_queue);
}

void Tfrm_main::Save_queue()
{
    // Nothing to keep and no file yet: the program folder is not made for it.
    if (!m_queueFileKept || (m_queue.count() == 0 && !m_queuePaused && !m_queueWriter->pending() &&
                             !QFileInfo::exists(Queue_file())))
        return;
    m_options.folder.ensureExists();  // a folder that cannot be made fails the write, with its reason
    m_queueWriter->schedule(m_queue.entries(), m_queuePaused);
}

void Tfrm_main::Flush_queue_file()
{
    m_queueWriter->flush();
}

void Tfrm_main::Download_or_queue(const QString& link, const QString& save_name)
{
    Queue_armed_link(link);
    Request_or_queue(link, save_name, false);
}

void Tfrm_main::Queue_armed_link(const QString& next)
{
    // Every request comes through here. With the queue on, a link still
    // waiting for its auto-download was found first, so it is queued first:
    // with its looked-up name when that is in, else waiting in the queue for
    // its own title. The same link asked for again takes its place.
    if (!AppSettings.queue_links || !Autoname_armed())
        return;
    const QString armed = edt_ads->text();
    const std::optional<QString> name = m_autoname->Take_pending_name(armed);
    // Without a name of its own the entry is named by its own lookup and waits
    // for it: the window's lookup may still run, or have found nothing yet.
    const bool naming = !name && AppSettings.auto_name_detection &&
                        (RunState.name_lookup_running || fileNamePart(edt_savename->currentText()).isEmpty());
    Stop_autoname();
    if (armed == next)
        return;
    const QString field = edt_savename->currentText();
    Request_or_queue(armed, name.value_or(naming ? directoryPart(field) : field), naming);
}

bool Tfrm_main::Request_or_queue(const QString& link, const QString& save_name, bool wait_for_title)
{
    // A list always fills the queue, whatever "queue links" says.
    if (Is_list_link(link)) {
        Request_list(link, save_name);
        return true;
    }
    if (!AppSettings.queue_links) {
        // One download at a time, nothing kept: the request as it always was.
        const RequestEnd end = Request_download(link, save_name);
        if (end != RequestEnd::ToolStarted && end != RequestEnd::Resolving && end != RequestEnd::Busy)
            Report_hidden_failure();
        return true;
    }
    return Queue_and_start(link, save_name, wait_for_title);
}

bool Tfrm_main::Queue_and_start(const QString& link, const QString& save_name, bool wait_for_title)
{
    if (Check_is_link(link) < 0) {
        Log(Msg::InvalidLink);
        return true;
    }
    // Copied or handed over again while it waits or runs: the entry there is
    // the download asked for, not a second one into "(2)".
    if (const quint64 there = m_queue.unfinishedWith(link)) {
        const QueueEntry& entry = *m_queue.find(there);
        const QString name = fileNamePart(entry.file);
        Log(Text(Msg::QueueAlreadyThere)
                .arg(trimBlanksAndControls(link), QString::number(m_queue.indexOf(there) + 1),
                     name.isEmpty() ? entry.file : name));
        return false;
    }
    // Said when it waits: behind a download, or behind entries still to run.
    const bool waits = Downloads_under_way() >= std::max(1, int{AppSettings.queue_parallel}) ||
                       m_queue.nextWaiting() != 0 || m_queuePaused;
    const quint64 id = Queue_link(link, save_name);
    if (wait_for_title && Entry_title_pending(id))
        m_queueTitleWaits.insert(id);
    if (waits)
        Log(Text(Msg::QueueAdded).arg(trimBlanksAndControls(link)));
    m_queueHalted = false;
    Start_queue();
    return true;
}

TakenLinks Tfrm_main::Take_links(const QStringList& texts)
{
    TakenLinks taken;
    for (const QString& text : texts) {
        bool link = false;
        try {
            link = !text.startsWith(QLatin1Char('-')) && Check_is_link(text) >= 0;
        } catch (const std::exception&) {
            link = false;  // a broken pattern file: said when a link is typed
        }
        if (!link) {
            taken.ignored << text;
            continue;
        }
        // Into the save field's folder: a file name there is the field's own
        // link's. Named as a copied link is, by its title when name detection
        // is on: the entry waits for its lookup before it runs.
        const QString folder = directoryPart(edt_savename->currentText());
        const bool waitForTitle = AppSettings.auto_name_detection;
        if (AppSettings.queue_links || Is_list_link(text)) {
            Queue_armed_link(text);
            if (Request_or_queue(text, folder, waitForTitle))
                ++taken.queued;
            else
                ++taken.already;
        } else if (Download_busy() || Queue_current() != 0) {
            // One at a time, and the run under way is left alone.
            Log(Text(Msg::LinkNotTakenBusy).arg(trimBlanksAndControls(text)));
            ++taken.refused;
        } else if (Queue_and_start(text, folder, waitForTitle)) {
            ++taken.started;
        } else {
            ++taken.already;
        }
    }
    return taken;
}

quint64 Tfrm_main::Queue_link(const QString& link, const QString& save_name)
{
    QueueEntry entry;
    entry.link = link;
    // The save name of the moment: a later link's name never becomes this one's.
    entry.file = save_name.isEmpty() ? m_options.folder.saveDir : save_name;
    const quint64 id = m_queue.add(entry, queuedSettingsOf(AppSettings));
    Save_queue();
    Show_queue();
    if (AppSettings.auto_name_detection && fileNamePart(entry.file).isEmpty())
        Look_up_entry_title(id);
    return id;
}

void Tfrm_main::Look_up_entry_title(quint64 id)
{
    // A few at a time, in the queue's order: a batch of links must not start
    // hundreds of threads and connections to the service together.
    if (m_queueLookups.size() >= kEntryLookupsAtOnce) {
        m_queueLookupsWaiting << id;
        return;
    }
    const QueueEntry* entry = m_queue.find(id);
    std::optional<TThreadGetName::Request> request;
    if (entry)
        request = Title_lookup_request(entry->link);
    if (!request)
        return;
    auto* lookup = new TThreadGetName(std::move(*request), this);
    connect(lookup, &TThreadGetName::delivered, this, [this, lookup, id](const QByteArray& page) {
        const QueueEntry* waiting = m_queue.find(id);
        // Only a waiting entry takes its title: one under way has its file.
        if (!waiting || waiting->state != QueueState::Waiting || waiting->interrupted)
            return;
        QString title;
        try {
            title = lookup->request().videoInfo ? videoInfoTitle(page) : pageTitle(page);
        } catch (const std::exception&) {
            return;  // no title: the entry keeps its link's name
        }
        const QString path = title.isEmpty() ? QString() : titleSavePath(title, waiting->file);
        if (path.isEmpty())
            return;
        m_queue.setFile(id, path);
        Save_queue();
        Show_queue();
    });
    connect(lookup, &QThread::finished, this, [this, lookup, id] {
        m_queueLookups.remove(id);
        lookup->deleteLater();
        if (m_queueTitleWaits.remove(id))
            QTimer::singleShot(0, this, &Tfrm_main::Start_queue);
        Look_up_next_entry_title();
    });
    m_queueLookups.insert(id, lookup);
    lookup->start();
}

void Tfrm_main::Look_up_next_entry_title()
{
    while (!m_queueLookupsWaiting.isEmpty() && m_queueLookups.size() < kEntryLookupsAtOnce) {
        const quint64 id = m_queueLookupsWaiting.takeFirst();
        const QueueEntry* entry = m_queue.find(id);
        // Removed, or under way already: no title to wait for.
        if (entry && entry->state == QueueState::Waiting)
            Look_up_entry_title(id);
        if (!m_queueLookups.contains(id) && m_queueTitleWaits.remove(id))
            QTimer::singleShot(0, this, &Tfrm_main::Start_queue);
    }
}

bool Tfrm_main::Entry_title_pending(quint64 id) const
{
    return m_queueLookups.contains(id) || m_queueLookupsWaiting.contains(id);
}

void Tfrm_main::Stop_queue_lookups()
{
    m_queueLookupsWaiting.clear();
    m_queueTitleWaits.clear();
    for (TThreadGetName* lookup : std::as_const(m_queueLookups)) {
        lookup->cancel();
        lookup->wait();
    }
}

void Tfrm_main::Start_queue()
{
    if (m_queueHalted || m_queuePaused)
        return;
    // Each start takes an entry out of the waiting ones: started, or failed at once.
    while (Downloads_under_way() < std::max(1, int{AppSettings.queue_parallel})) {
        const quint64 id = m_queue.nextWaiting();
        // An entry that waited for its auto-download starts once its title is in
        // (its lookup ends within the get-name time-out); the rest wait behind it.
        if (id == 0 || m_queueTitleWaits.contains(id))
            return;
        Start_queue_entry(id);
    }
}

void Tfrm_main::Start_queue_entry(quint64 id)
{
    const QueueEntry entry = *m_queue.find(id);  // as it waited: interrupted or not
    // As it was queued; an entry of an older queue file with the settings of now.
    const TAppSettings settings = entry.settings ? withQueuedSettings(AppSettings, *entry.settings) : AppSettings;
    // The window's engine when it is free: one download at a time is shown as always.
    const bool onWindow = Queue_current() == 0 && !Download_busy();
    DownloadEngine* const runEngine = onWindow ? engine : Make_queue_engine();
    QueueRun run;
    run.id = id;
    run.engine = runEngine;
    run.name = Queue_run_name(entry.link, entry.file);
    m_queueRuns.push_back(run);
    m_queue.setState(id, QueueState::Resolving);
    Save_queue();
    Show_queue();
    Show_running_queue_entry(id);
    Show_queue_runs_total();
    RequestEnd end = RequestEnd::NotStarted;
    try {
        // Cut off when the program ended: into its own file again, from its
        // partial where the tool can go on; otherwise the Download button's request.
        const bool resume = entry.interrupted && QFileInfo::exists(partialPathOf(entry.file));
        if (onWindow && !resume) {
            end = Request_download(entry.link, entry.file, settings);
        } else {
            const DownloadRequest request =
                makeDownloadRequest(*LinkPatternTable, entry.link, entry.file, programFolder().saveDir, settings);
            if (!onWindow) {
                end = resume ? runEngine->resume(request) : runEngine->request(request);
            } else {
                Begin_report(entry.link);
                end = engine->resume(request);
                if (end == RequestEnd::ToolStarted || end == RequestEnd::Resolving)
                    Set_busy_buttons(true);
            }
        }
    } catch (const std::exception&) {
        Queue_entry_ended(id, QueueState::Failed);
        throw;  // the application's handler logs it
    }
    if (Queue_run(id) && (end == RequestEnd::UnknownLink || end == RequestEnd::NotStarted)) {
        if (onWindow)
            Report_hidden_failure();
        Queue_entry_ended(id, QueueState::Failed);
    }
}

void Tfrm_main::Queue_entry_ended(quint64 id, QueueState state)
{
    QueueRun* const run = Queue_run(id);
    if (!run)
        return;
    const QueueRun ended = *run;
    m_queueRuns.erase(m_queueRuns.begin() + (run - m_queueRuns.data()));
    if (ended.engine != engine)
        ended.engine->deleteLater();  // its signal is being delivered
    if (!ended.removed) {
        // Stopped by Pause now: it waits again, to go on from what it saved.
        const bool paused = ended.pausedNow && state == QueueState::Cancelled;
        if (paused) {
            m_queue.requeueInterrupted(id);
        } else {
            // The last line logged names why, unless other downloads logged beside it.
            const QString message = ended.engine == engine && !ended.beside ? m_lastLogLine : ended.lastLine;
            m_queue.setState(id, state, state == QueueState::Failed ? message : QString());
        }
        if (state == QueueState::Cancelled && !paused && !ended.stoppedAlone)
            m_queueHalted = true;  // Stop stops the queue with its entries
        if (ended.engine != engine)
            Report_hidden_entry_end(id, state);
    }
    Save_queue();
    Show_queue();
    if (ended.engine != engine && !Queue_runs_beside()) {
        // The window's engine shows its own run again, if one goes on.
        if (Download_busy())
            Set_panel_text(QString(), 1);
        else
            Show_idle();
    }
    Show_queue_runs_total();
    // Once every handler of this end has run.
    QTimer::singleShot(0, this, &Tfrm_main::Start_queue);
}
