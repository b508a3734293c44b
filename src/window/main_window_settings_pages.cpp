// The "Settings" page: reaching it, its five pages, and the controls that show and
// change AppSettings. Changes stay in memory until shutdown writes the file.
#include "window/main_window.h"

#include "core/run_state.h"
#include "core/version.h"
#include "download/tool_path.h"
#include "settings/about_credits.h"
#include "settings/app_settings.h"
#include "settings/autostart.h"
#include "settings/proxy_port.h"
#include "window/control_events.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// A tool asked for its version. One still running when the window goes is killed
// quietly, and reports nothing to a window that is half gone by then.
class VersionProbe final : public QProcess {
public:
    using QProcess::QProcess;
    ~VersionProbe() override
    {
        blockSignals(true);
        if (state() != NotRunning) {
            kill();
            waitForFinished();
        }
    }
};

}  // namespace

void Tfrm_main::Connect_settings_pages()
{
    m_pageEvents = std::make_shared<ControlEvents>();
    ControlEvents& on = *m_pageEvents;

    connect(pm_settings, &QAction::triggered, this, &Tfrm_main::pm_settingsClick);
    // On the check, not the click: a screen reader's "toggle" checks the button
    // without clicking it, and the page must follow all the same.
    connect(btngrp, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked)
            btngrpButtonClicked(index);
    });
    on.onShow(ts_settings, [this] { ts_settingsShow(); });
    on.onShow(ts_main, [this] { ts_mainShow(); });
    on.onShow(ts_http, [this] { ts_httpShow(); });
    on.onShow(ts_rtmp, [this] { ts_rtmpShow(); });
    on.onShow(ts_proxy, [this] { ts_proxyShow(); });
    on.onShow(ts_about, [this] { ts_aboutShow(); });

    // The four clipboard boxes are wired with the link patterns they switch.
    on.onClick(chk_debug_mode, [this] { chk_debug_modeClick(); });
    on.onClick(chk_popup_on_link, [this] { chk_popup_on_linkClick(); });
    on.onClick(chk_sysload, [this] { chk_sysloadClick(); });
    on.onClick(chk_name_detect, [this] { chk_name_detectClick(); });
    on.onClick(chk_autodownload, [this] { chk_autodownloadClick(); });
    on.onClick(chk_queue_links, [this] { chk_queue_linksClick(); });
    on.onClick(chk_save_subtitles, [this] { chk_save_subtitlesClick(); });
    on.onClick(chk_write_metadata, [this] { chk_write_metadataClick(); });
    on.onChange(se_timeout, [this] { se_timeoutChange(); });
    on.onChange(se_download_tries, [this] { se_download_triesChange(); });
    on.onChange(se_hls_connections, [this] { se_hls_connectionsChange(); });
    on.onChange(se_queue_parallel, [this] { se_queue_parallelChange(); });
    on.onSelect(cmb_video_quality, [this] { cmb_video_qualityChange(); });

    on.onClick(chk_wget_speed_limit, [this] { chk_wget_speed_limitClick(); });
    on.onChange(se_limit, [this] { se_limitChange(); });
    on.onLeave(se_limit, [this] { se_limitExit(); });

    on.onLeave(lbledt_flash, [this] { lbledt_flashExit(); });
    on.onLeave(lbledt_player, [this] { lbledt_playerExit(); });

    on.onClick(chk_proxy, [this] { chk_proxyClick(); });
    on.onSelect(cbProxyType, [this] { cbProxyTypeChange(); });
    on.onLeave(edtProxyAddress, [this] { edtProxyAddressExit(); });
    on.onLeave(medtproxyport, [this] { medtproxyportExit(); });
    on.onChange(edtProxyUsername, [this] { edtProxyUsernameChange(); });
    on.onLeave(edtProxyPassword, [this] { edtProxyPasswordExit(); });
}

void Tfrm_main::pm_settingsClick()
{
    if (RunState.window_hidden)
        ShowHide();
    pgc->setCurrentWidget(ts_settings);
}

void Tfrm_main::ts_settingsShow()
{
    pgc_settings->setCurrentWidget(ts_main);
    // The button column shows the page that is open, not the one left last time.
    btngrp->button(0)->setChecked(true);
}

void Tfrm_main::btngrpButtonClicked(int index)
{
    pgc_settings->setCurrentIndex(index);
}

// Loading: a box whose state changes runs its click handler, which stores the same
// value again and does what goes with it (the sniffed kinds, the autostart entry).

void Tfrm_main::ts_mainShow()
{
    chk_sniff_rutube->setChecked(AppSettings.sniff_rutube_links);
    chk_sniff_http->setChecked(AppSettings.sniff_http_links);
    chk_sniff_rtmp->setChecked(AppSettings.sniff_rtmp_links);
    chk_sniff_xml->setChecked(AppSettings.sniff_xml_links);
    chk_sniff_rutube_video->setChecked(AppSettings.sniff_rutube_video_links);
    chk_sniff_rutube_list->setChecked(AppSettings.sniff_rutube_list_links);
    chk_debug_mode->setChecked(AppSettings.debug_mode);
    chk_popup_on_link->setChecked(AppSettings.popup_on_link);
    chk_sysload->setChecked(AppSettings.run_with_system);
    chk_name_detect->setChecked(AppSettings.auto_name_detection);
    chk_autodownload->setChecked(AppSettings.auto_start_downloading);
    chk_queue_links->setChecked(AppSettings.queue_links);
    chk_save_subtitles->setChecked(AppSettings.save_subtitles);
    chk_write_metadata->setChecked(AppSettings.write_metadata);
    Show_spin_box_values();
    // A height written into the file by hand is shown as an item of its own,
    // not replaced by the nearest item: showing the page changes no setting.
    int quality = cmb_video_quality->findData(int{AppSettings.video_quality});
    if (quality < 0) {
        cmb_video_quality->addItem(QString::number(AppSettings.video_quality), int{AppSettings.video_quality});
        quality = cmb_video_quality->count() - 1;
    }
    cmb_video_quality->setCurrentIndex(quality);
}

void Tfrm_main::Show_spin_box_values()
{
    se_timeout->setValue(AppSettings.timeout);
    se_download_tries->setValue(AppSettings.tries);
    se_hls_connections->setValue(AppSettings.hls_connections);
    se_queue_parallel->setValue(AppSettings.queue_parallel);
}

void Tfrm_main::ts_httpShow()
{
    chk_wget_speed_limit->setChecked(AppSettings.wget_limit_speed);
    // Held within 30 to 1000: a speed from the file outside that is stored as the
    // nearer bound by the change handler.
    se_limit->setValue(AppSettings.wget_speed);
}

void Tfrm_main::ts_rtmpShow()
{
    lbledt_flash->setText(AppSettings.rtmpdump_flashver);
    lbledt_player->setText(AppSettings.rtmpdump_player);
}

void Tfrm_main::ts_proxyShow()
{
    chk_proxy->setChecked(AppSettings.proxy_using);
    cbProxyType->setCurrentIndex(AppSettings.proxy_type ? 1 : 0);
    edtProxyAddress->setText(AppSettings.proxy_address);
    medtproxyport->setText(QString::number(AppSettings.proxy_port));
    edtProxyUsername->setText(AppSettings.proxy_username);
    edtProxyPassword->setText(AppSettings.proxy_password);
}

void Tfrm_main::ts_aboutShow()
{
    lbl_about->setText(QStringLiteral("Kovinta " KOVINTA_VERSION));
    // Asked once, without waiting: the page shows the credits at once and the
    // versions when the tools have answered.
    if (!m_toolVersionsProbed) {
        m_toolVersionsProbed = true;
        Probe_tool_version(AppSettings.wget_binary, QStringLiteral("--version"), QStringLiteral("wget"),
                           m_wgetVersion);
        Probe_tool_version(AppSettings.rtmpdump_binary, QStringLiteral("--help"), QStringLiteral("rtmpdump"),
                           m_rtmpdumpVersion);
    }
    // Again on every showing: a language applied since has put back its own lines.
    Show_tool_versions();
}

void Tfrm_main::Probe_tool_version(const QString& setting, const QString& argument, const QString& tool,
                                   QString& version)
{
    auto* probe = new VersionProbe(this);
    probe->setObjectName(QStringLiteral("probe_") + tool);
    probe->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    probe->setProcessEnvironment(environment);
    connect(probe, &QProcess::finished, this, [this, probe, tool, &version] {
        version = toolVersionFromOutput(QString::fromLocal8Bit(probe->readAll()), tool);
        Show_tool_versions();
        probe->deleteLater();
    });
    connect(probe, &QProcess::errorOccurred, this, [probe](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)  // the credits keep the versions they name
            probe->deleteLater();
    });
    probe->start(resolveToolPath(setting, Local_dir()), {argument});
    probe->closeWriteChannel();
}

void Tfrm_main::Show_tool_versions()
{
    const QString shown = mmo_about->toPlainText();
    QStringList lines = shown.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = creditWithVersion(line, QStringLiteral("wget"), m_wgetVersion);
        line = creditWithVersion(line, QStringLiteral("rtmpdump"), m_rtmpdumpVersion);
    }
    const QString credits = lines.join(QLatin1Char('\n'));
    if (credits != shown)
        mmo_about->setPlainText(credits);
}

// Storing.

void Tfrm_main::chk_debug_modeClick()
{
    AppSettings.debug_mode = chk_debug_mode->isChecked();
}

void Tfrm_main::chk_popup_on_linkClick()
{
    AppSettings.popup_on_link = chk_popup_on_link->isChecked();
}

void Tfrm_main::chk_sysloadClick()
{
    AppSettings.run_with_system = chk_sysload->isChecked();
    // Failures leave the setting as ticked: the entry is the desktop's business.
    if (AppSettings.run_with_system)
        Write_autostart_entry(QCoreApplication::applicationFilePath());
    else
        Delete_autostart_entry();
}

void Tfrm_main::chk_name_detectClick()
{
    AppSettings.auto_name_detection = chk_name_detect->isChecked();
}

void Tfrm_main::chk_autodownloadClick()
{
    AppSettings.auto_start_downloading = chk_autodownload->isChecked();
}

void Tfrm_main::chk_queue_linksClick()
{
    AppSettings.queue_links = chk_queue_links->isChecked();
    Set_busy_buttons(Download_busy());
}

void Tfrm_main::chk_save_subtitlesClick()
{
    AppSettings.save_subtitles = chk_save_subtitles->isChecked();
}

void Tfrm_main::chk_write_metadataClick()
{
    AppSettings.write_metadata = chk_write_metadata->isChecked();
}

void Tfrm_main::se_timeoutChange()
{
    AppSettings.timeout = static_cast<std::uint8_t>(se_timeout->value());
}

void Tfrm_main::se_download_triesChange()
{
    AppSettings.tries = static_cast<std::uint8_t>(se_download_tries->value());
}

void Tfrm_main::se_hls_connectionsChange()
{
    AppSettings.hls_connections = static_cast<std::uint8_t>(se_hls_connections->value());
}

void Tfrm_main::se_queue_parallelChange()
{
    AppSettings.queue_parallel = static_cast<std::uint8_t>(se_queue_parallel->value());
    QTimer::singleShot(0, this, &Tfrm_main::Start_queue);
}

void Tfrm_main::cmb_video_qualityChange()
{
    AppSettings.video_quality = static_cast<std::uint16_t>(cmb_video_quality->currentData().toInt());
}

void Tfrm_main::chk_wget_speed_limitClick()
{
    AppSettings.wget_limit_speed = chk_wget_speed_limit->isChecked();
}

void Tfrm_main::se_limitChange()
{
    AppSettings.wget_speed = static_cast<std::int16_t>(se_limit->value());
}

void Tfrm_main::se_limitExit()
{
    AppSettings.wget_speed = static_cast<std::int16_t>(se_limit->value());
}

void Tfrm_main::lbledt_flashExit()
{
    AppSettings.rtmpdump_flashver = lbledt_flash->text();
}

void Tfrm_main::lbledt_playerExit()
{
    AppSettings.rtmpdump_player = lbledt_player->text();
}

void Tfrm_main::chk_proxyClick()
{
    AppSettings.proxy_using = chk_proxy->isChecked();
}

void Tfrm_main::cbProxyTypeChange()
{
    switch (cbProxyType->currentIndex()) {
    case 0:
        AppSettings.proxy_type = false;
        break;
    case 1:
        AppSettings.proxy_type = true;
        break;
    default:
        break;
    }
}

void Tfrm_main::edtProxyAddressExit()
{
    AppSettings.proxy_address = edtProxyAddress->text();
}

void Tfrm_main::medtproxyportExit()
{
    // The field keeps the text as typed; it shows the stored port when the page is next shown.
    AppSettings.proxy_port = checkedProxyPort(medtproxyport->text());
}

void Tfrm_main::edtProxyUsernameChange()
{
    AppSettings.proxy_username = edtProxyUsername->text();
}

void Tfrm_main::edtProxyPasswordExit()
{
    if (edtProxyPassword->text() == AppSettings.proxy_password)
        return;  // left without a change: a stored password the key cannot open stays
    AppSettings.proxy_password = edtProxyPassword->text();
    AppSettings.proxy_password_unopened.clear();
}
