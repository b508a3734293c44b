// The tray icon and the window's visibility: showing and hiding through the
// tray, minimising into it, its menu, hint and animation, "Always on top".
#include "window/main_window.h"

#include "core/log_text.h"
#include "core/logger.h"
#include "core/run_state.h"
#include "download/download_engine.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"
#include "core/desktop_clock.h"
#include "window/image_list.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

void Tfrm_main::Connect_desktop_handlers()
{
    m_clock = m_options.desktop.clock;
    if (!m_clock)
        m_clock = std::make_shared<SystemClock>();

    m_trayCycleTimer = new QTimer(this);
    m_trayCycleTimer->setObjectName(QStringLiteral("tmr_tray_cycle"));
    m_trayCycleTimer->setInterval(800);
    m_trayCycle = m_clock->ticker(m_trayCycleTimer, [this] { Tray_cycle_tick(); });

    connect(tray_main, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context menu opens by itself; a double click is two clicks already.
        if (reason == QSystemTrayIcon::Trigger)
            tray_mainClick();
    });
    connect(tray_main, &QSystemTrayIcon::messageClicked, this, &Tfrm_main::tray_mainBalloonHintClick);
    connect(pm_showhide, &QAction::triggered, this, &Tfrm_main::pm_showhideClick);
    connect(chk_topmost, &QCheckBox::toggled, this, &Tfrm_main::chk_topmostClick);
    connect(gprg, &QProgressBar::valueChanged, this, &Tfrm_main::tray_mainMouseMove);
    // Applying a language puts the language file's captions back (the tray item
    // reads "Show" there); connected after the language box's own handler.
    connect(cb_lng, &QComboBox::activated, this, [this] {
        Set_window_hidden(RunState.window_hidden);
        tray_mainMouseMove();
    });

    // What the balloons name: the file a request writes and the first error
    // logged for it.
    connect(engine, &DownloadEngine::targetChosen, this, [this](const QString& file) { m_report.file = file; });
    connect(logger, &Logger::line, this, [this](const QString& line) {
        if (m_report.reason.isEmpty())
            m_report.reason = errorReason(line);
    });

    Connect_title_lookup_handlers();
}

void Tfrm_main::tray_mainStartup(bool& ShowMainForm)
{
    ShowMainForm = !m_options.startHidden;
    Set_window_hidden(m_options.startHidden);
}

void Tfrm_main::Show_at_start()
{
    if (m_showMainForm)
        show();
    else if (!Tray_available())
        showMinimized();
}

bool Tfrm_main::Tray_available() const
{
    if (m_options.desktop.trayAvailable)
        return m_options.desktop.trayAvailable();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void Tfrm_main::Set_window_hidden(bool hidden)
{
    RunState.window_hidden = hidden;
    pm_showhide->setText(Text(hidden ? Msg::TrayShow : Msg::TrayHide));
}

void Tfrm_main::Show_window()
{
    showNormal();
    // In front of the others; it stays above them only with "Always on top",
    // which its window flag keeps.
    raise();
    activateWindow();
}

void Tfrm_main::Hide_window()
{
    // Never hidden into a tray that does not exist: it would be out of reach.
    // Minimised, it keeps its taskbar entry.
    if (Tray_available())
        hide();
    else
        showMinimized();
}

void Tfrm_main::ShowHide()
{
    if (RunState.window_hidden) {
        Show_window();
        Set_window_hidden(false);
    } else {
        Hide_window();
        Set_window_hidden(true);
    }
}

void Tfrm_main::Show_balloon(const QString& text, QSystemTrayIcon::MessageIcon icon)
{
    if (!RunState.window_hidden)
        return;
    const QString title = Text(Msg::BalloonTitle);
    if (m_options.desktop.balloon)
        m_options.desktop.balloon(title, text, icon);
    else
        tray_main->showMessage(title, text, icon, 10000);
}

void Tfrm_main::Begin_report(const QString& link)
{
    m_report = {};
    m_report.link = trimBlanksAndControls(link);
}

void Tfrm_main::Report_hidden_completion()
{
    const QString name = fileNamePart(m_report.file);
    Show_balloon(Text(Msg::BalloonComplete).arg(name.isEmpty() ? m_report.link : name),
                 QSystemTrayIcon::Information);
}

void Tfrm_main::Report_hidden_failure()
{
    const QString file = fileNamePart(m_report.file);
    const QString name = file.isEmpty() ? m_report.link : file;
    QString text = name.isEmpty() ? Text(Msg::BalloonFailedNoName) : Text(Msg::BalloonFailed).arg(name);
    if (!m_report.reason.isEmpty())
        text += QLatin1Char('\n') + m_report.reason;
    Show_balloon(text, QSystemTrayIcon::Warning);
}

void Tfrm_main::tray_mainClick()
{
    ShowHide();
}

void Tfrm_main::pm_showhideClick()
{
    ShowHide();
}

void Tfrm_main::Show_on_request()
{
    if (RunState.window_hidden)
        ShowHide();
    else
        Show_window();
}

void Tfrm_main::tray_mainBalloonHintClick()
{
    // A balloon points at the window: a click brings it, never takes it away
    // (the window may have been shown since the balloon came up).
    Show_on_request();
}

void Tfrm_main::Window_state_changed(Qt::WindowStates oldState)
{
    const bool wasMinimized = oldState.testFlag(Qt::WindowMinimized);
    const bool minimized = windowState().testFlag(Qt::WindowMinimized);
    if (minimized && !wasMinimized)
        app_events1Minimize();
    else if (!minimized && wasMinimized)
        app_events1Restore();
}

void Tfrm_main::app_events1Minimize()
{
    RunState.window_shown = false;
    Set_window_hidden(true);
    if (!Tray_available())
        return;
    // Hidden once the minimising is over: hiding inside the state change
    // leaves some window managers with a stale taskbar entry.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (RunState.window_hidden && isMinimized() && Tray_available()) {
                hide();
                tray_mainMinimizeToTray();
            }
        },
        Qt::QueuedConnection);
}

void Tfrm_main::tray_mainMinimizeToTray()
{
    Set_window_hidden(true);
}

void Tfrm_main::app_events1Restore()
{
    RunState.window_shown = true;
    Set_window_hidden(false);
}

void Tfrm_main::tray_mainMouseMove()
{
    const bool running = RunState.http_download_running || RunState.rtmp_download_running;
    tray_main->setToolTip(running ? Text(Msg::TrayHintProgress).arg(gprg->value()) : Text(Msg::WindowCaption));
}

void Tfrm_main::Set_tray_animation(bool on)
{
    m_trayAnimating = on;
    if (on) {
        if (!m_trayCycle->isActive())
            m_trayCycle->start();
    } else {
        m_trayCycle->stop();
        m_trayFrame = 0;
        tray_main->setIcon(il_tray->icon(0));
    }
    tray_mainMouseMove();
}

void Tfrm_main::Tray_cycle_tick()
{
    if (il_tray->count() == 0)
        return;
    m_trayFrame = static_cast<int>((m_trayFrame + 1) % il_tray->count());
    tray_main->setIcon(il_tray->icon(m_trayFrame));
}

void Tfrm_main::chk_topmostClick()
{
    AppSettings.topmost = chk_topmost->isChecked();
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, AppSettings.topmost);
    if (flags == windowFlags())
        return;
    // setWindowFlags would re-create the window, hiding it on the way; the
    // window system takes the change on the live window.
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle())
        handle->setFlags(flags);
}
