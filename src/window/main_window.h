#pragma once

#include "core/link_patterns.h"
#include "core/messages.h"
#include "core/program_folder.h"
#include "core/taken_links.h"
#include "download/download_engine.h"
#include "download/download_outcome.h"
#include "download/download_queue.h"
#include "download/line_splitter.h"
#include "naming/proposed_name.h"
#include "naming/title_lookup.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QueueFileWriter;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QTableView;
class QueueTableModel;
class ControlEvents;
class Logger;
class ImageList;
class ProcessRunner;
class HlsDownloader;
class LinkResolver;
class RutubeListReader;
struct RutubeListRead;
struct RutubeListVideo;
class DownloadEngine;
struct ProgressUpdate;
class RegexMatcher;
class SecretBox;
class ClipboardWatch;
class Clock;
class Ticker;
class AutoNameWait;

// The desktop's pieces the window uses; each one left empty is the real one
// (tests hand in fakes).
struct DesktopPeers {
    std::shared_ptr<ClipboardWatch> clipboard = {};
    std::shared_ptr<Clock> clock = {};
    std::function<bool()> trayAvailable = {};  // a tray host on the desktop now
    // Shows a balloon at the tray icon (title, text, kind).
    std::function<void(const QString&, const QString&, QSystemTrayIcon::MessageIcon)> balloon = {};
    // Opens a folder or a file with the desktop's program for it; false when
    // none could be started.
    std::function<bool(const QUrl&)> openUrl = {};
};

// The program's one window. Its controls keep the names the rest of the program
// uses (also as objectName); its handlers are defined beside the subsystem they
// belong to (main_window_<subsystem>.cpp in this folder).
class Tfrm_main final : public QMainWindow {
    Q_OBJECT

public:
    struct Options {
        ProgramFolder folder;
        QString secretKeyFile;  // empty: the per-user default
        bool startHidden = false;  // "--tray" as the first argument
        DesktopPeers desktop = {};
        // A command-line download: of the settings only the recent folders are
        // written back, merged into the file as it is then.
        bool headless = false;
    };

    explicit Tfrm_main(Options options, QWidget* parent = nullptr);
    ~Tfrm_main() override;

    // --- start-up, shutdown, log (core) ---
    QString Local_dir() const;
    const ProgramFolder& programFolder() const { return m_options.folder; }
    QString SettingsPath() const;
    void Log(const QString& text);  // through the logger; the pane shows its lines
    void Log(Msg id) { Log(Text(id)); }
    void Debug(const QString& text);  // only in debug mode, English only
    QString Text(Msg id) const;       // the message in the language chosen now
    void app_events1Exception(const QString& message);
    // Every logged line is also handed here (headless use prints it).
    void setLogEcho(std::function<void(const QString&)> echo) { m_logEcho = std::move(echo); }
    // Saves the settings now (a desktop logout may not let the program end normally).
    void Save_all_settings();
    // The tray menu's "Exit": ends the program without the close query; settings are saved.
    void Exit1Click();
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ShowHide();

    // --- links and names (main_window_links.cpp, main_window_naming.cpp) ---
    // Made at start-up (FormCreate), freed at shutdown (FormDestroy). The types are
    // named with "::" here: inside the window the bare names are these members.
    std::unique_ptr<RegexMatcher> OutputMatcher;     // the tool output parser's
    std::unique_ptr<RegexMatcher> ClipboardMatcher;  // Check_is_clipboard_link's only
    std::unique_ptr<::LinkPatternTable> LinkPatternTable;
    std::unique_ptr<::SniffedKinds> SniffedKinds;
    // Fills LinkPatternTable from the pattern file at `path` (the built-in table and a
    // warning when it cannot be opened) and SniffedKinds from the clipboard settings.
    void Load_exa(const QString& path);
    // Index in LinkPatternTable of the first entry matching a typed link, or -1.
    // An empty or invalid expression on the way throws AppError.
    int Check_is_link(const QString& text);
    // Position in SniffedKinds of the first kind matching clipboard text, or -1.
    int Check_is_clipboard_link(const QString& text);
    QString Extract_track_id(const QString& text) const;
    void chk_sniff_rutubeClick();
    void chk_sniff_httpClick();
    void chk_sniff_rtmpClick();
    void chk_sniff_xmlClick();
    void chk_sniff_rutube_videoClick();
    void chk_sniff_rutube_listClick();
    // The link field's text changed (typed, pasted, or put there by the program).
    void edt_adsChange();
    // Typing or pasting met the field's limit: the rest of the text was cut.
    void edt_adsInputRejected();

    // The folder, or the file, opened with the desktop's program for it; when
    // there is none, the log says so.
    void Open_folder(const QString& folder);
    void Open_file(const QString& file);
    void Load_save_history();
    // true: the save-file dialog; false: the folder browser. Both are shown without
    // blocking; the choice lands in edt_savename when the user confirms.
    void Browse_save_target(bool save_dialog);
    void btn_browseMouseUp(Qt::MouseButton button);
    QFileDialog* dlg_browsefolder = nullptr;  // made by Folder_dialog() on first use
    QFileDialog* Folder_dialog();

private:
    void Connect_link_handlers();
    void Connect_naming_handlers();
    void Sniff_switch(bool checked, bool& setting, QLatin1String kind);
    bool Rutube_video_sniffable(bool on) const;
    bool Rutube_list_sniffable(bool on) const;
    bool m_linkCutReported = false;  // for the text now in the full link field
    void dlg_savefileSelected(const QString& file);
    void dlg_browsefolderSelected(const QString& folder);
    QString m_browseFileName;  // the file name the folder browser keeps, taken when it opens
    QStringList m_loadedSaveHistory;  // the recent folders as read at start-up, for the merge at saving
    QString m_settingsWriteFailure;   // the last failed save's error; said once until a save succeeds
    QString Browse_start_folder() const;

public:

    // --- download engine (main_window_download.cpp, main_window_log_pane.cpp) ---
    void doscomNewLine(const QString& NewLine, OutputType Type);
    // How the last download ended, as its end was logged.
    DownloadOutcome lastDownloadOutcome() const;
    void doscomStartFailed(const QString& CommandLine);
    // Stops the tool (its end is reported later) and returns the window to idle.
    void Stop_download();
    // The same; a list being read goes on unless `stopList`.
    void Stop_run(bool stopList);
    void Set_busy_buttons(bool busy);
    void btn_stopClick();
    void Set_panel_text(const QString& text, int index);  // 1 middle, 2 right; 0 does nothing
    // The tray icon's animation while a tool runs; off shows the first icon again.
    void Set_tray_animation(bool on);
    bool trayAnimating() const { return m_trayAnimating; }
    // Headless use: a tool that cannot start is reported on standard error, not in a box.
    void setToolErrorsToStderr(bool on) { m_toolErrorsToStderr = on; }
    void pm_logPopup();
    void Copy1Click();
    void Clipboard1Click();
    void File2Click();
    void Clear1Click();
    void m_logKeyDown(int key, Qt::KeyboardModifiers modifiers);

private:
    void Connect_download_handlers();
    void Show_running(double durationSeconds);
    void Show_progress(const ProgressUpdate& update);
    void Show_idle();  // the status bar, gauge, tray and buttons of no download
    void Download_ended(DownloadOutcome outcome);
    void Connect_log_pane_handlers();
    bool m_stopping = false;  // Stop_download is stopping the engine
    bool m_trayAnimating = false;
    bool m_toolErrorsToStderr = false;

public:

    // --- download request and dispatch (main_window_request.cpp) ---
    // How a request ended at once (the engine's answer).
    using RequestEnd = DownloadEngine::RequestEnd;
    void btn_downloadClick();
    // `link` as typed (not trimmed); `save_name` a folder ending in '/', a file
    // path or a bare file name. Callers make sure no download runs. The run
    // takes `settings` as they are now (the program's, unless a queued entry's).
    RequestEnd Request_download(const QString& link, const QString& save_name);
    RequestEnd Request_download(const QString& link, const QString& save_name, const TAppSettings& settings);
    // A link is being resolved or a tool runs: the window is busy.
    bool Download_busy() const;
    bool Resolving() const;

Q_SIGNALS:
    // A resolution ended: true when a tool was started for it; false when it
    // was refused, not found, timed out or stopped (logged, the window idle).
    void resolutionEnded(bool toolStarted);

private:
    void Connect_request_handlers();
    void Remember_save_folder(const QString& folder);
    void Refuse_dispatch(const QString& error);  // logs it and returns to idle

public:

    // --- today's video links: the JSON API and HLS (main_window_hls.cpp) ---
    // The video id of `link` when the pattern table classifies it as today's
    // video link, else empty.
    QString Rutube_video_id(const QString& link) const;

public:

    // --- the download queue (main_window_queue.cpp) ---
    // A download asked for by the Download button, the auto-download, a
    // copied link or a later start: with "queue links" on it joins the queue
    // (and starts when nothing runs), after a link still waiting for its
    // auto-download; off, it is requested at once as before.
    void Download_or_queue(const QString& link, const QString& save_name);
    // Links handed to the program (its arguments, or a later start's): each
    // link of a known kind is queued (with the queue off: started when nothing
    // runs, else not taken) and named as a copied link is; what became of them.
    TakenLinks Take_links(const QStringList& texts);
    // Writes queue.txt now with the queue as it is (shutdown, and tests that
    // read the file), after any write under way.
    void Flush_queue_file();
    // Adds a link to the queue with the save name of the moment; its id. With
    // name detection on and a save name without a file name, the entry's own
    // title lookup names its file while it waits.
    quint64 Queue_link(const QString& link, const QString& save_name);
    // Starts waiting entries, first to last, while fewer than "queue
    // parallel" downloads run (the window's own download counts).
    void Start_queue();
    const DownloadQueue& downloadQueue() const { return m_queue; }
    QString Queue_file() const;
    void btn_queue_upClick();
    void btn_queue_downClick();
    void btn_queue_removeClick();
    void btn_queue_retryClick();
    void btn_queue_clearClick();
    void btn_queue_folderClick();
    // The selected entries, in their order, to the top or the bottom of the queue.
    void btn_queue_topClick();
    void btn_queue_bottomClick();
    // Many links at once (main_window_queue_batch.cpp): the "Add links" box,
    // and text or addresses dropped on the window, take the same path.
    void btn_queue_addClick();
    QPointer<QDialog> dlg_add_links;  // while it is open
    // Every link of a known kind in `text` joins the queue, in order (a list's
    // videos once its pages are read), named as a link added to the queue is;
    // duplicates of unfinished entries and of earlier links are left out. One
    // log line says what was taken. Saved and shown once for the whole text.
    void Add_links_text(const QString& text);
    // The selected entries' links, one a line in the table's order, to the clipboard.
    void btn_queue_copyClick();
    // Pause queue / Start queue: paused, the entry under way finishes and no
    // other starts until the queue is started again, also after a restart.
    void btn_queue_pauseClick();
    // Pauses the queue and stops the entry under way, which keeps what it
    // saved and goes on from there when the queue starts again.
    void btn_queue_pause_nowClick();
    bool Queue_paused() const { return m_queuePaused; }
    // Stops the selected entries under way (main_window_queue_runs.cpp); they
    // end cancelled and the queue goes on with the next.
    void btn_queue_stopClick();
    // How many downloads run: the queue's entries and the window's own one.
    int Downloads_under_way() const;

private:
    void Connect_queue_handlers();
    void Connect_queue_batch_handlers();
    void tbl_queueEntriesDropped(const QList<quint64>& ids, int row);
    // Adds the links to the queue together: one write of the file, one change
    // of the table; title lookups and the start as for Queue_and_start.
    void Queue_links(const QStringList& links, const QString& save_name, bool wait_for_title);
    QString m_ownClipboardCopy;  // what Copy links put on the clipboard, not taken as a copied link
    void Load_queue();
    // queue.txt follows the queue: written within a moment, once for a burst.
    void Save_queue();
    // The Queue page (main_window_queue_view.cpp).
    void Show_queue();
    void Show_running_queue_entry(quint64 id);  // scrolled into sight
    // An engine's report: its entry's row only, and the status bar's total.
    void Show_queue_progress(const DownloadEngine* runEngine, const ProgressUpdate& update);
    void Name_queue_controls();
    quint64 Selected_queue_entry() const;      // the current row's, when selected
    QList<quint64> Selected_queue_entries() const;  // top to bottom
    void tbl_queueDoubleClicked(const QModelIndex& index);
    QueueTableModel* m_queueModel = nullptr;
    // An entry under way ended: `state` and its message, then the next one.
    void Queue_entry_ended(quint64 id, QueueState state);
    // Starts entry `id` on the window's engine when that one is free, else on
    // an engine of its own.
    void Start_queue_entry(quint64 id);
    // An entry under way (main_window_queue_runs.cpp): the engine it runs on
    // (the window's `engine`, or one made for it while that one is busy) and
    // what only this run knows.
    struct QueueRun {
        quint64 id = 0;
        DownloadEngine* engine = nullptr;
        int percent = 0;             // its gauge, for the status bar's total
        QString name;                // what its log lines are named: its file's name, else its link
        QString lastLine;            // its engine's last log line, untagged by its name
        bool beside = false;         // others ran beside it: its lines were named
        bool stopping = false;       // stopped by the program: no tool yet is a cancel
        bool stoppedAlone = false;   // by its own Stop: the queue goes on
        bool pausedNow = false;      // by Pause now: it waits again
        bool removed = false;        // removed from the queue: its end changes nothing
    };
    std::vector<QueueRun> m_queueRuns;  // in the order they started
    QueueRun* Queue_run(quint64 id);
    QueueRun* Queue_run_on(const DownloadEngine* runEngine);
    static QString Queue_run_name(const QString& link, const QString& file);
    quint64 Queue_current() const;  // the entry on the window's engine, or 0
    bool Queue_runs_beside() const;  // an entry runs on an engine of its own
    QList<quint64> Queue_ids_beside() const;  // those entries
    DownloadEngine* Make_queue_engine();
    // The queue's handlers of an engine's runs: the entry's file, state, row and end.
    void Connect_queue_engine(DownloadEngine* runEngine);
    // An engine's log lines, messages and debug lines to Log_engine_line.
    void Connect_engine_log(DownloadEngine* runEngine);
    // A line an engine logs: while "queue parallel" lets more than one entry
    // run (or more do), it names its entry ("name: line").
    void Log_engine_line(const DownloadEngine* runEngine, const QString& text, bool debug = false);
    // Stops the entry under way; its end comes as the engine reports it.
    void Stop_queue_run(quint64 id);
    // While an entry runs on an engine of its own, the status bar shows the
    // number under way and their average gauge, and the window stays busy.
    void Show_queue_runs_total();
    // A balloon for an entry that ended on an engine of its own while hidden.
    void Report_hidden_entry_end(quint64 id, QueueState state);
    // Shutdown: the engines of their own go with the window, their entries
    // still under way in queue.txt, to go on at the next start.
    void Drop_queue_engines();
    void Look_up_entry_title(quint64 id);
    void Look_up_next_entry_title();
    bool Entry_title_pending(quint64 id) const;  // its lookup runs or waits its turn
    static constexpr qsizetype kEntryLookupsAtOnce = 4;
    QList<quint64> m_queueLookupsWaiting;  // entries whose lookup waits for one of those running to end
    void Stop_queue_lookups();  // shutdown
    // With the queue on, the link waiting for its auto-download joins the
    // queue now, before `next` (unless it is `next`): copy order is kept.
    void Queue_armed_link(const QString& next);
    // Download_or_queue without that; `wait_for_title`: the entry starts only
    // once its own title lookup has ended. False when the queue had the link
    // already (said in the log).
    bool Request_or_queue(const QString& link, const QString& save_name, bool wait_for_title);
    // Into the queue and on, whatever "queue links" says; a link that an entry
    // still to run or under way has is not queued twice (false, said in the log).
    bool Queue_and_start(const QString& link, const QString& save_name, bool wait_for_title);
    QHash<quint64, TThreadGetName*> m_queueLookups;  // by entry
    QSet<quint64> m_queueTitleWaits;                  // entries that start once their title is in
    DownloadQueue m_queue;
    bool m_queueHalted = false;   // Stop halts the queue until Download is pressed
    bool m_queuePaused = false;   // kept in queue.txt: nothing starts until Start queue
    void Set_queue_paused(bool paused);
    void Show_queue_paused();  // the button's caption and name
    QString m_lastLogLine;        // the last line logged, for a failed entry's message
    // False when queue.txt is left alone in this run (a newer program's, or
    // damaged and not set aside): the queue works but nothing writes the file.
    bool m_queueFileKept = true;
    // Writes queue.txt once for a burst of changes, off the window's thread.
    QueueFileWriter* m_queueWriter = nullptr;

public:

    // --- lists of videos (main_window_lists.cpp) ---
    // True when `link` is of the list kind of the pattern table.
    bool Is_list_link(const QString& link);
    // Reads the list's pages while the window is busy (Stop cancels), then,
    // after a confirmation when it holds more than kListConfirmAbove videos,
    // adds every video to the queue into the folder of `save_name` and starts
    // the queue when nothing runs.
    void Request_list(const QString& link, const QString& save_name);
    bool Reading_list() const;
    static constexpr qsizetype kListConfirmAbove = 20;

private:
    void Connect_list_handlers();
    void List_read(const RutubeListRead& read);
    void Queue_list_videos(const QList<RutubeListVideo>& videos, const QString& save_name);
    // Cancels a list being read; true when one was.
    bool Stop_list();
    RutubeListReader* m_listReader = nullptr;
    QString m_listLink;      // the list being read or asked about
    QString m_listSaveName;  // where its videos go
    bool m_listAsking = false;  // the confirmation is up
    // Lists requested while one is read or asked about: link and save name.
    QList<std::pair<QString, QString>> m_listsWaiting;
    void Next_list();

public:

    // --- languages (main_window_language.cpp) ---
    // Start-up: opens the language file for the language of the settings, lists
    // its languages in cb_lng and applies the chosen one; without it cb_lng is off.
    void Load_language();
    // A language picked in cb_lng: applied at once, and kept as its position.
    void cb_lngChange(int index);
    QString Language_file() const;

private:
    void Connect_localisation_handlers();

public:

    // --- settings pages (main_window_settings_pages.cpp) ---
    // Each page loads its controls from AppSettings whenever it is shown; each
    // control stores its field back (on a click, a change or leaving the field).
    void pm_settingsClick();
    void ts_settingsShow();
    void btngrpButtonClicked(int index);
    void ts_mainShow();
    void ts_httpShow();
    void ts_rtmpShow();
    void ts_proxyShow();
    void ts_aboutShow();
    void chk_debug_modeClick();
    void chk_popup_on_linkClick();
    void chk_sysloadClick();
    void chk_name_detectClick();
    void chk_autodownloadClick();
    void chk_queue_linksClick();
    void chk_save_subtitlesClick();
    void chk_write_metadataClick();
    void se_timeoutChange();
    void se_download_triesChange();
    void se_hls_connectionsChange();
    void se_queue_parallelChange();  // more room starts waiting entries at once
    void cmb_video_qualityChange();
    void chk_wget_speed_limitClick();
    void se_limitChange();
    void se_limitExit();
    void lbledt_flashExit();
    void lbledt_playerExit();
    void chk_proxyClick();
    void cbProxyTypeChange();
    void edtProxyAddressExit();
    void medtproxyportExit();
    void edtProxyUsernameChange();
    void edtProxyPasswordExit();

private:
    void Connect_settings_pages();
    void Probe_tool_version(const QString& setting, const QString& argument, const QString& tool, QString& version);
    void Show_tool_versions();
    std::shared_ptr<ControlEvents> m_pageEvents;  // shared_ptr: deleted where it is made
    bool m_toolVersionsProbed = false;
    QString m_wgetVersion;     // as the installed tools print it; empty until known
    QString m_rtmpdumpVersion;

public:

    // --- desktop: tray and visibility (main_window_tray.cpp), clipboard
    // monitor (main_window_clipboard.cpp), title lookup and auto-download
    // (main_window_title_lookup.cpp) ---
    // Decided while the window is made, before FormCreate: "--tray" keeps it hidden.
    void tray_mainStartup(bool& ShowMainForm);
    // Shows the window as start-up decided. Hidden with no tray on the desktop,
    // it starts minimised instead: a hidden window would be out of reach.
    void Show_at_start();
    bool Tray_available() const;
    void tray_mainClick();
    void pm_showhideClick();
    // Another start of the program asked for the window: shown as the tray
    // menu's "Show" does, brought to the front when it is shown already.
    void Show_on_request();
    void tray_mainBalloonHintClick();
    void tray_mainMinimizeToTray();
    // Sets the tray icon's hint. The desktop tells no program about the mouse
    // over its icon, so it is set whenever the progress or the download changes.
    void tray_mainMouseMove();
    void app_events1Minimize();
    void app_events1Restore();
    void chk_topmostClick();
    // A balloon at the tray icon, while the window is hidden only.
    void Show_balloon(const QString& text, QSystemTrayIcon::MessageIcon icon);
    // The balloon of a completed download: the file's name.
    void Report_hidden_completion();
    // A download (or an automatic download's request) that failed while the
    // window was hidden would otherwise go unseen: the file's name and the
    // first error logged for it, without its tag.
    void Report_hidden_failure();
    // A new request: what the balloons say starts over.
    void Begin_report(const QString& link);

    void Register_clipboard_viewer();    // start-up
    void Unregister_clipboard_viewer();  // shutdown
    void Clipboard_changed();

    // Sender: the window itself when the clipboard monitor asks, else the label.
    void lbl_get_nameClick(QObject* Sender);
    void lbl_get_nameMouseDown();
    void lbl_get_nameMouseUp();
    void lbl_get_nameDblClick();
    // `link`: the link field's text the lookup was started for.
    void Get_name_result(const QString& title, bool deliver_to_pending, const QString& link);
    void Lookup_done();
    void tmr_autonameTimer();
    bool Autoname_armed() const;  // tmr_autoname is enabled
    // The download request the auto-download timer makes, with (link, save name).
    std::function<void(const QString&, const QString&)> Request_download_hook;

private:
    void Connect_desktop_handlers();
    void Connect_title_lookup_handlers();
    void Set_window_hidden(bool hidden);  // with the tray menu's caption
    void Hide_window();
    void Show_window();
    void Tray_cycle_tick();
    void Window_state_changed(Qt::WindowStates oldState);
    void Centre_on_screen();
    bool m_placed = false;  // centred when first shown
    // What the balloon of the request under way names.
    struct {
        QString link;
        QString file;    // the file it writes, once chosen
        QString reason;  // the first error logged since it began, untagged
    } m_report;
    void Lookup_delivered(TThreadGetName* lookup, const QByteArray& page_text);
    // The title lookup of `link` (its track-info page, or the video information
    // of today's video links); nothing when the link names no id.
    std::optional<TThreadGetName::Request> Title_lookup_request(const QString& link);
    void Stop_title_lookup();
    void Arm_autoname();
    void Stop_autoname();
    ProposedName m_proposedName;  // the name the last lookup put into edt_savename, with its link
    bool m_showMainForm = true;
    std::shared_ptr<Clock> m_clock;  // shared_ptr: deleted where it is made
    std::shared_ptr<ClipboardWatch> m_clipboard;
    std::shared_ptr<Ticker> m_trayCycle;
    std::shared_ptr<Ticker> m_autonameTicker;
    std::shared_ptr<AutoNameWait> m_autoname;
    QTimer* m_trayCycleTimer = nullptr;
    TThreadGetName* m_lookup = nullptr;
    int m_trayFrame = 0;
    bool m_labelDoubleClicked = false;

public:

    // --- controls (names as everywhere in the program) ---
    QTabWidget* pgc = nullptr;
    QWidget* ts_link_download = nullptr;
    QWidget* ts_settings = nullptr;
    QWidget* ts_queue = nullptr;
    QTableView* tbl_queue = nullptr;  // the queue: one row an entry (QueueTableModel)
    QPushButton* btn_queue_up = nullptr;
    QPushButton* btn_queue_down = nullptr;
    QPushButton* btn_queue_remove = nullptr;
    QPushButton* btn_queue_retry = nullptr;
    QPushButton* btn_queue_clear = nullptr;
    QPushButton* btn_queue_folder = nullptr;
    QPushButton* btn_queue_top = nullptr;
    QPushButton* btn_queue_bottom = nullptr;
    QPushButton* btn_queue_add = nullptr;
    QPushButton* btn_queue_copy = nullptr;
    QPushButton* btn_queue_pause = nullptr;
    QPushButton* btn_queue_pause_now = nullptr;
    QPushButton* btn_queue_stop = nullptr;  // stops the selected entries under way; the queue goes on
    QSplitter* spl_hor = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QStatusBar* advbar = nullptr;
    QLabel* advbar_panel[3] = {};
    QProgressBar* gprg = nullptr;

    QGroupBox* grp_rtmp = nullptr;
    QLabel* edt_ads_label = nullptr;
    QLineEdit* edt_ads = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lbl_get_name = nullptr;
    QLabel* lbl_get_name_brace = nullptr;
    QComboBox* edt_savename = nullptr;
    QPushButton* btn_download = nullptr;
    QPushButton* btn_stop = nullptr;
    QCheckBox* chk_topmost = nullptr;
    QPushButton* btn_browse = nullptr;
    QFrame* bvl_main = nullptr;
    QFrame* bvl_main2 = nullptr;

    QWidget* btngrp_panel = nullptr;
    QButtonGroup* btngrp = nullptr;
    QStackedWidget* pgc_settings = nullptr;
    QWidget* ts_main = nullptr;
    QWidget* ts_http = nullptr;
    QWidget* ts_rtmp = nullptr;
    QWidget* ts_proxy = nullptr;
    QWidget* ts_about = nullptr;

    QLabel* lbl_clp = nullptr;
    QCheckBox* chk_sniff_rutube = nullptr;
    QCheckBox* chk_sniff_xml = nullptr;
    QCheckBox* chk_sniff_http = nullptr;
    QCheckBox* chk_sniff_rtmp = nullptr;
    QCheckBox* chk_sniff_rutube_video = nullptr;
    QCheckBox* chk_sniff_rutube_list = nullptr;
    QLabel* lbl_link_action = nullptr;
    QCheckBox* chk_popup_on_link = nullptr;
    QCheckBox* chk_name_detect = nullptr;
    QCheckBox* chk_autodownload = nullptr;
    QCheckBox* chk_queue_links = nullptr;
    QSpinBox* se_queue_parallel = nullptr;
    QCheckBox* chk_save_subtitles = nullptr;
    QCheckBox* chk_write_metadata = nullptr;
    QComboBox* cb_lng = nullptr;
    QCheckBox* chk_sysload = nullptr;
    QCheckBox* chk_debug_mode = nullptr;
    QLabel* lbl_download_timeout = nullptr;
    QSpinBox* se_timeout = nullptr;
    QLabel* lbl_timeout_sec = nullptr;
    QLabel* lbl_download_tries = nullptr;
    QSpinBox* se_download_tries = nullptr;
    QLabel* lbl_hls_connections = nullptr;
    QSpinBox* se_hls_connections = nullptr;
    QLabel* lbl_video_quality = nullptr;
    QComboBox* cmb_video_quality = nullptr;

    QCheckBox* chk_wget_speed_limit = nullptr;
    QSpinBox* se_limit = nullptr;
    QLabel* lbl_speed = nullptr;

    QLabel* lbledt_flash_label = nullptr;
    QLineEdit* lbledt_flash = nullptr;
    QLabel* lbledt_player_label = nullptr;
    QLineEdit* lbledt_player = nullptr;

    QCheckBox* chk_proxy = nullptr;
    QLabel* lblProxyType = nullptr;
    QComboBox* cbProxyType = nullptr;
    QLabel* lblProxyAddress = nullptr;
    QLineEdit* edtProxyAddress = nullptr;
    QLabel* lblProxyPort = nullptr;
    QLineEdit* medtproxyport = nullptr;
    QLabel* lblProxyUsername = nullptr;
    QLineEdit* edtProxyUsername = nullptr;
    QLabel* lblProxyPassword = nullptr;
    QLineEdit* edtProxyPassword = nullptr;

    QLabel* lbl_about = nullptr;
    QLabel* lbl_lnk_desc = nullptr;
    QPlainTextEdit* mmo_about = nullptr;

    // --- non-visual objects ---
    Logger* logger = nullptr;  // the program's log: the pane and the echo show its lines
    DownloadEngine* engine = nullptr;  // runs the downloads; the three below are its own
    ProcessRunner* doscom = nullptr;
    HlsDownloader* hls_fetch = nullptr;  // VOD HLS streams, segment by segment
    LinkResolver* resolver = nullptr;    // asks the service where a link's stream is
    QFileDialog* dlg_savefile = nullptr;  // made by Save_dialog() on first use
    QFileDialog* Save_dialog();
    QSystemTrayIcon* tray_main = nullptr;
    QMenu* pm_tray = nullptr;
    QAction* pm_showhide = nullptr;
    QAction* pm_settings = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* pm_log = nullptr;
    QAction* Copy1 = nullptr;
    QMenu* Saveas1 = nullptr;
    QAction* Clipboard1 = nullptr;
    QAction* File2 = nullptr;
    QAction* Clear1 = nullptr;
    QObject* app_events1 = nullptr;
    QTimer* tmr_autoname = nullptr;
    ImageList* il_tray = nullptr;
    ImageList* il_pm_tray = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Text or addresses dropped on the window are added as the "Add links" box adds them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The names screen readers announce for controls whose caption says too
    // little or nothing (main_window_accessible_names.cpp); in the interface's
    // language, so set again when it changes. Controls with a label take its
    // text as their name (the label is their buddy).
    void Name_controls();
    void Name_status_panels();
    // The Main page's spin boxes, set from the settings: at start-up and when
    // the page is shown.
    void Show_spin_box_values();
    void Name_tab_scroll_buttons();

private:
    void Create_controls();  // the layout, in main_window_layout.cpp
    void Set_tab_order();
    void FormCreate();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    // A download runs or is being resolved, a list is read, or entries wait in the queue.
    bool Work_under_way() const;
    // "Quit and stop it?" for the close button while work is under way: Yes
    // closes the window as without the question, No leaves all as it was.
    void Ask_quit_while_busy();
    QPointer<QMessageBox> m_quitQuestion;

    void Show_log_line(const QString& line);
    Options m_options;
    std::unique_ptr<SecretBox> m_secrets;
    std::function<void(const QString&)> m_logEcho;
    bool m_shuttingDown = false;
    bool m_destroyed = false;
    struct KeyPressSeen {
        const QEvent* event = nullptr;
        int key = 0;
        bool operator==(const KeyPressSeen&) const = default;
    };
    KeyPressSeen m_lastKeyPress;
};
