// The clipboard monitor: a link of a watched kind copied anywhere on the desktop
// lands in the link field, may bring the window forward, look up the title and
// arm the auto-download.
#include "window/main_window.h"

#include "core/app_error.h"
#include "core/clipboard_rules.h"
#include "window/clipboard_system.h"
#include "core/run_state.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <exception>

namespace {

bool clipboardWatchWantedNow()
{
    const SniffSwitches sniff{AppSettings.sniff_rutube_links, AppSettings.sniff_http_links,
                              AppSettings.sniff_rtmp_links, AppSettings.sniff_xml_links,
                              AppSettings.sniff_rutube_video_links, AppSettings.sniff_rutube_list_links};
    return clipboardWatchWanted(sniff, RunState.clipboard_watch_failed);
}

// An error here comes out of the clipboard's change report, inside Qt's
// handling of the desktop's event: it is reported as the application's
// handler would, without travelling through Qt. False when one was.
template <typename Step>
bool reportingErrors(Tfrm_main& window, Step step)
{
    try {
        step();
        return true;
    } catch (const AppError& error) {
        window.app_events1Exception(error.message());
    } catch (const std::exception& error) {
        window.app_events1Exception(QString::fromUtf8(error.what()));
    }
    return false;
}

}  // namespace

void Tfrm_main::Register_clipboard_viewer()
{
    m_clipboard = m_options.desktop.clipboard;
    if (!m_clipboard)
        m_clipboard = std::make_shared<SystemClipboard>();
    // Linux has no viewer chain: nobody follows the window.
    RunState.clipboard_next_viewer = nullptr;
    m_clipboard->setFetchWanted(clipboardWatchWantedNow);
    if (m_clipboard->start([this] { Clipboard_changed(); }))
        return;
    RunState.clipboard_watch_failed = true;
    for (QCheckBox* box : {chk_sniff_rutube, chk_sniff_http, chk_sniff_rtmp, chk_sniff_xml, chk_sniff_rutube_video,
                            chk_sniff_rutube_list}) {
        box->setChecked(false);
        box->setEnabled(false);
    }
}

void Tfrm_main::Unregister_clipboard_viewer()
{
    if (m_clipboard && !RunState.clipboard_watch_failed)
        m_clipboard->stop();
}

void Tfrm_main::Clipboard_changed()
{
    if (!clipboardWatchWantedNow())
        return;
    const std::optional<QString> text = m_clipboard->text();
    if (!text || !clipboardTextTakeable(*text))
        return;
    // The queue's own links, put there by Copy links, are no newly copied
    // ones: taken, they would be downloaded again. Until something else is copied.
    if (!m_ownClipboardCopy.isEmpty() && *text == m_ownClipboardCopy)
        return;
    m_ownClipboardCopy.clear();

    int kind = -1;
    if (!reportingErrors(*this, [&] { kind = Check_is_clipboard_link(*text); }) || kind < 0)
        return;

    LinkFoundState state;
    state.popupOnLink = AppSettings.popup_on_link;
    state.windowHidden = RunState.window_hidden;
    state.windowShown = RunState.window_shown;
    state.autoNameDetection = AppSettings.auto_name_detection;
    state.autoStartDownloading = AppSettings.auto_start_downloading;
    state.downloadRunning = Download_busy();
    state.autoDownloadArmed = Autoname_armed();
    state.queueLinks = AppSettings.queue_links;
    state.linkField = edt_ads->text();
    const LinkFoundActions actions = linkFoundActions(state, *text);

    if (actions.popup == LinkPopup::ShowFromTray)
        ShowHide();
    else if (actions.popup == LinkPopup::Raise)
        raise();  // without the focus; "Always on top" stays as its flag says
    if (!actions.fillLink)
        return;
    // Queued before the field changes: a link waiting for its auto-download
    // is the field's, and goes first. Into the save field's folder, named
    // after the link by its entry's own lookup, which it waits for with name
    // detection on, also when it could start at once beside others.
    if (actions.queueLink && !reportingErrors(*this, [&] {
            Queue_armed_link(*text);
            Request_or_queue(*text, directoryPart(edt_savename->currentText()), AppSettings.auto_name_detection);
        }))
        return;
    edt_ads->setText(*text);
    if (actions.lookUpName)
        lbl_get_nameClick(this);
    if (actions.armAutoDownload)
        Arm_autoname();
    // A list always goes to the queue: "queue links" decides only about
    // single links found while busy.
    if (!actions.queueLink && state.autoStartDownloading && state.downloadRunning && Is_list_link(*text))
        Request_list(*text, edt_savename->currentText());
    Log(Msg::AppropriateLinkFound);
}
