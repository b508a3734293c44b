// Start-up, shutdown, the log and the keyboard shortcuts of the window.
#include "window/main_window.h"

#include "core/app_error.h"
#include "core/link_patterns.h"
#include "core/regex_matcher.h"
#include "core/run_state.h"
#include "localisation/current_language.h"
#include "settings/app_settings.h"
#include "settings/secret_box.h"
#include "settings/settings_file.h"
#include "core/logger.h"
#include "core/shortcuts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdio>

Tfrm_main::Tfrm_main(Options options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options))
{
    m_secrets = std::make_unique<SecretBox>(m_options.secretKeyFile.isEmpty() ? SecretBox::defaultKeyFilePath()
                                                                              : m_options.secretKeyFile);
    logger = new Logger([] { return AppSettings.language != 0; }, [] { return AppSettings.debug_mode; }, this);
    logger->setObjectName(QStringLiteral("logger"));
    Create_controls();
    connect(logger, &Logger::line, this, &Tfrm_main::Show_log_line);
    qApp->installEventFilter(this);
    connect(Exit1, &QAction::triggered, this, &Tfrm_main::Exit1Click);
    Connect_link_handlers();
    Connect_naming_handlers();
    Connect_download_handlers();
    Connect_request_handlers();
    Connect_queue_handlers();
    Connect_queue_batch_handlers();
    Connect_list_handlers();
    Connect_log_pane_handlers();
    Connect_localisation_handlers();
    Connect_settings_pages();
    Connect_desktop_handlers();
    tray_mainStartup(m_showMainForm);
    FormCreate();
}

Tfrm_main::~Tfrm_main()
{
    qApp->removeEventFilter(this);
    FormDestroy();
}

QString Tfrm_main::Local_dir() const
{
    return m_options.folder.dir;
}

QString Tfrm_main::SettingsPath() const
{
    return Local_dir() + QStringLiteral("kovinta.ini");
}

QString Tfrm_main::Text(Msg id) const
{
    return messageText(id, AppSettings.language != 0);
}

void Tfrm_main::Log(const QString& text)
{
    logger->text(text);
}

void Tfrm_main::Debug(const QString& text)
{
    logger->debug(text);
}

void Tfrm_main::Show_log_line(const QString& line)
{
    QTextDocument* document = m_log->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (document->blockCount() > 1 || !document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    if (m_logEcho)
        m_logEcho(line);
    else if (m_shuttingDown)  // the pane goes away with the window: keep what shutdown reports
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    m_log->setTextCursor(cursor);
    m_log->ensureCursorVisible();
}

void Tfrm_main::app_events1Exception(const QString& message)
{
    Log(Text(Msg::CriticalErrorTag) + message);
}

void Tfrm_main::FormCreate()
{
    Remove_stale_save_files(SettingsPath());
    Load_settings(SettingsPath(), AppSettings, *m_secrets);
    // Said once: the password stays stored as it is, and is written back so.
    if (!AppSettings.proxy_password_unopened.isEmpty())
        Log(Text(Msg::PasswordKeyUnusable).arg(m_secrets->keyFilePath()));

    Load_language();
    Name_controls();
    // A screen reader reads the spin boxes before their page is first shown.
    Show_spin_box_values();

    setWindowTitle(Text(Msg::WindowCaption));
    // The language file's caption of the tray item is "Show" whatever the window
    // does: it must name the action.
    Set_window_hidden(RunState.window_hidden);

    OutputMatcher = std::make_unique<RegexMatcher>();
    ClipboardMatcher = std::make_unique<RegexMatcher>();
    LinkPatternTable = std::make_unique<::LinkPatternTable>();
    SniffedKinds = std::make_unique<::SniffedKinds>();
    // The user's own pattern file in the program folder, else the shipped sample.
    Load_exa(programFolder().dataFile(kLinkPatternFileName));

    Load_save_history();
    edt_savename->setEditText(edt_savename->count() > 0 ? edt_savename->itemText(0) : m_options.folder.saveDir);
    if (!m_options.headless)
        Load_queue();

    Register_clipboard_viewer();

    // Shown even while the desktop has no tray: Qt embeds the icon as soon as a
    // tray host comes up. Qt's offscreen platform has no tray to wait for.
    tray_mainMouseMove();
    if (Tray_available() || QGuiApplication::platformName() != QLatin1String("offscreen"))
        tray_main->show();
}

void Tfrm_main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tfrm_main::FormShow()
{
    if (!m_placed) {
        m_placed = true;
        Centre_on_screen();
    }
    pgc->setCurrentIndex(0);
    RunState.window_shown = true;
}

void Tfrm_main::Centre_on_screen()
{
    // Shown first, the window is centred on its screen; later showings keep
    // where the user put it. Without a position of its own, X11 without a
    // window manager (or with one that does not place windows) puts it in the
    // top left corner.
    const QScreen* target = screen();
    if (!target)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

void Tfrm_main::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    else if (event->type() == QEvent::WindowStateChange)
        Window_state_changed(static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

void Tfrm_main::FormActivate()
{
    chk_topmost->setChecked(AppSettings.topmost);
}

void Tfrm_main::closeEvent(QCloseEvent* event)
{
    if (m_shuttingDown) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        ShowHide();
        return;
    }
    // Only the window manager's close button (a spontaneous close) asks: a
    // desktop logout closes the windows through the application's quit, and
    // it must not wait on a question nobody may be there to answer.
    if (event->spontaneous() && !qApp->isSavingSession() && Work_under_way()) {
        event->ignore();
        Ask_quit_while_busy();
        return;
    }
    FormClose();
    event->accept();
    m_shuttingDown = true;
    QCoreApplication::exit(0);
}

bool Tfrm_main::FormCloseQuery()
{
    return !AppSettings.minimize_on_close;
}

bool Tfrm_main::Work_under_way() const
{
    return Download_busy() || Reading_list() || !m_queueRuns.empty() || m_queue.nextWaiting() != 0;
}

void Tfrm_main::Ask_quit_while_busy()
{
    if (m_quitQuestion) {
        m_quitQuestion->raise();
        return;
    }
    // Modal to the window only: the download goes on reporting while the
    // question waits. The buttons' texts follow the language through the
    // toolkit's translator, as every box's do.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Kovinta"), Text(Msg::QuitWhileBusy),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("dlg_quit_busy"));
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_quitQuestion = box;
    connect(box, &QMessageBox::finished, this, [this](int answer) {
        m_quitQuestion.clear();
        // Closed as the close button would, now without the question.
        if (answer == QMessageBox::Yes)
            close();
    });
    box->open();
}

void Tfrm_main::FormClose()
{
    if (Download_busy())
        Stop_download();
}

void Tfrm_main::Exit1Click()
{
    m_shuttingDown = true;
    QCoreApplication::exit(0);
}

void Tfrm_main::Save_all_settings()
{
    QStringList history;
    for (int i = 0; i < edt_savename->count(); ++i)
        history << edt_savename->itemText(i);
    try {
        if (m_options.headless)
            Save_save_history(SettingsPath(), history, m_loadedSaveHistory, AppSettings.language != 0);
        else
            Save_settings(SettingsPath(), AppSettings, history, *m_secrets, m_loadedSaveHistory);
    } catch (const AppError& error) {
        // A logout's save and the shutdown's fail alike: said once.
        if (error.message() != m_settingsWriteFailure)
            app_events1Exception(error.message());
        m_settingsWriteFailure = error.message();
        return;
    }
    m_settingsWriteFailure.clear();
}

void Tfrm_main::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_shuttingDown = true;
    Unregister_clipboard_viewer();
    Stop_autoname();
    Stop_title_lookup();
    Stop_queue_lookups();
    Drop_queue_engines();
    Flush_queue_file();
    Save_all_settings();
    OutputMatcher.reset();
    ClipboardMatcher.reset();
    LinkPatternTable.reset();
    SniffedKinds.reset();
    // The language goes with the window: Qt's own texts are back.
    LcClose();
}

bool Tfrm_main::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: the window sees every key press first, then the focused control gets it.
    // A press that no control accepts travels up through the parents, past this filter
    // again each time: it is handled once, until the next release.
    if (event->type() == QEvent::KeyRelease) {
        m_lastKeyPress = {};
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const KeyPressSeen seen{event, key->key()};
        if (seen != m_lastKeyPress) {
            m_lastKeyPress = seen;
            if (!key->isAutoRepeat())
                FormKeyDown(key->key(), key->modifiers());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfrm_main::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    switch (shortcutFor(key, modifiers)) {
    case ShortcutAction::BrowseSaveFolder:
        Browse_save_target(false);
        break;
    case ShortcutAction::BrowseSaveFile:
        Browse_save_target(true);
        break;
    case ShortcutAction::OpenSaveFolder:
        if (const auto folder = folderToOpen(edt_savename->currentText(), programFolder().saveDir))
            Open_folder(*folder);
        break;
    case ShortcutAction::ShowHide:
        ShowHide();
        break;
    case ShortcutAction::GetName:
        lbl_get_nameClick(lbl_get_name);  // as a click on the label
        break;
    case ShortcutAction::None:
        break;
    }
}
