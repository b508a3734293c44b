// The window's side of a download request: the Download button, settling the
// folder and the file name, the recent folders, and the dispatch of a link
// through the track descriptor to wget or rtmpdump.
#include "window/main_window.h"

#include "core/link_patterns.h"
#include "core/run_state.h"
#include "download/download_request.h"
#include "download/ffmpeg_command.h"
#include "download/download_engine.h"
#include "download/track_descriptor.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"

#include <QComboBox>
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

void Tfrm_main::Connect_request_handlers()
{
    connect(btn_download, &QPushButton::clicked, this, &Tfrm_main::btn_downloadClick);
    connect(engine, &DownloadEngine::folderChosen, this, &Tfrm_main::Remember_save_folder);
    // Enter presses the default button. Qt gives a main window no default
    // button (only dialogs have one), so the keys are shortcuts of the button:
    // they act only while it is visible and enabled, and a line edit lets them
    // through.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), btn_download);
        connect(enter, &QShortcut::activated, btn_download, &QPushButton::click);
    }
    // The auto-download timer's request. One that ends before a tool runs (not
    // found, no name) says so at the tray while the window is hidden.
    Request_download_hook = [this](const QString& link, const QString& save_name) {
        Download_or_queue(link, save_name);
    };
}

bool Tfrm_main::Resolving() const
{
    return engine->state() == DownloadEngine::State::Resolving;
}

bool Tfrm_main::Download_busy() const
{
    return RunState.http_download_running || RunState.rtmp_download_running || Resolving();
}

void Tfrm_main::btn_downloadClick()
{
    Download_or_queue(edt_ads->text(), edt_savename->currentText());
}

Tfrm_main::RequestEnd Tfrm_main::Request_download(const QString& link, const QString& save_name)
{
    return Request_download(link, save_name, AppSettings);
}

Tfrm_main::RequestEnd Tfrm_main::Request_download(const QString& link, const QString& save_name,
                                                  const TAppSettings& settings)
{
    Begin_report(link);
    const RequestEnd end =
        engine->request(makeDownloadRequest(*LinkPatternTable, link, save_name, programFolder().saveDir, settings));
    if (end == RequestEnd::ToolStarted || end == RequestEnd::Resolving)
        Set_busy_buttons(true);
    return end;
}

void Tfrm_main::Remember_save_folder(const QString& folder)
{
    // The settings folder is a hidden place: it never becomes a recent folder
    // (unless it is the program folder of a portable copy, which is also the
    // default save folder).
    if (!programFolder().portable && QDir::cleanPath(folder) == QDir::cleanPath(Local_dir()))
        return;
    for (int i = 0; i < edt_savename->count(); ++i) {
        if (edt_savename->itemText(i) == folder) {
            edt_savename->removeItem(i);
            edt_savename->insertItem(0, folder);
            edt_savename->setEditText(folder);
            return;
        }
    }
    // The box puts its current item's text into the field when the list
    // changes; the field keeps what it showed.
    const QString text = edt_savename->currentText();
    edt_savename->insertItem(0, folder);
    edt_savename->setEditText(text);
}

void Tfrm_main::Refuse_dispatch(const QString& error)
{
    Log(error);
    Stop_download();
}
