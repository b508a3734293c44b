// The window's side of a download request: the Download button, settling the
// folder and the file name, the recent folders, and the dispatch of a link
// through the track descriptor to wget or rtmpdump.
#include "window/main_window.h"

#include "core/link_patterns.h"
#include "core/run_state.h"
#include "download/download_request.h"
#include "download/ffmpeg_command.h"
#include "download/link_resolver.h"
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
        const RequestEnd end = Request_download(link, save_name);
        if (end != RequestEnd::ToolStarted && end != RequestEnd::Resolving)
            Report_hidden_failure();
    };
    connect(resolver, &LinkResolver::descriptorResolved, this, &Tfrm_main::Descriptor_resolved);
    connect(resolver, &LinkResolver::videoResolved, this, &Tfrm_main::Video_resolved);
}

bool Tfrm_main::Resolving() const
{
    return resolver->isResolving();
}

bool Tfrm_main::Download_busy() const
{
    return RunState.http_download_running || RunState.rtmp_download_running || Resolving();
}

void Tfrm_main::btn_downloadClick()
{
    Request_download(edt_ads->text(), edt_savename->currentText());
}

Tfrm_main::RequestEnd Tfrm_main::Request_download(const QString& link, const QString& save_name)
{
    const int exa_num = Check_is_link(link);
    if (exa_num == -1) {
        Log(Msg::InvalidLink);
        return RequestEnd::UnknownLink;
    }

    // A name without a folder goes to the default save folder, never to the
    // settings folder; a relative folder is taken below the default one too.
    const QString& defaultFolder = programFolder().saveDir;
    const QString folder = Resolve_save_folder(directoryPart(save_name), defaultFolder, defaultFolder);
    // A new account may have no Downloads folder yet.
    if (folder == defaultFolder)
        QDir().mkpath(folder);
    Remember_save_folder(folder);

    const QString file_part = fileNamePart(save_name);
    // Today's video links are saved as MP4: a typed name keeps (or gets) ".mp4".
    const QString extension = LinkPatternTable->name(exa_num) == kKindRutubeVideo ? QStringLiteral(".mp4")
                                                                                 : QStringLiteral(".flv");
    const QString name =
        file_part.isEmpty() ? Decide_naming(trimBlanksAndControls(link)) : Safe_file_name(file_part, extension);
    Debug(QStringLiteral("Decide_naming(): ") + name);
    // Mended: with no name the target was the bare folder, and wget wrote a
    // hidden ".flv" there; a typed name of the extension alone ends the same
    // way. Decide_naming has logged its error already.
    if (name.isEmpty() || name == extension) {
        if (!file_part.isEmpty())
            Log(Msg::FileNameError);
        return RequestEnd::NotStarted;
    }

    // The file the tool will write, with the extension it gets; an existing
    // file of that name is never overwritten.
    const QString wanted =
        extension == QLatin1String(".mp4") ? mp4OutputFile(folder + name) : Add_extension(folder + name, extension);
    const QString target = Unused_file_path(wanted);

    Set_busy_buttons(true);
    Decide_download(link, target, exa_num);
    if (Resolving())
        return RequestEnd::Resolving;
    return RunState.http_download_running || RunState.rtmp_download_running ? RequestEnd::ToolStarted
                                                                            : RequestEnd::NotStarted;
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

int Tfrm_main::Decide_download(const QString& link, const QString& target, int exa_num)
{
    const QString kind = LinkPatternTable->name(exa_num);
    Debug(QStringLiteral("Decide_download() Exa_num: %1 - %2 ").arg(QString::number(exa_num), kind));

    switch (dispatchRoute(kind)) {
    case DispatchRoute::Descriptor: {
        const QString id = Extract_track_id(link);
        // Mended, as the next cases: these ended without a message and left the
        // window busy, waiting for a Stop that nobody knew to press.
        if (id.isEmpty()) {
            Refuse_dispatch(Text(Msg::NoTrackId));
            return -1;
        }
        // Fetched off the window's thread: the window stays responsive and
        // Stop ends the wait (Descriptor_resolved goes on).
        m_resolveTarget = target;
        resolver->resolveDescriptor(descriptorUrl(AppSettings.descriptor_host, id), AppSettings);
        return 0;
    }
    case DispatchRoute::Rtmp: {
        const int started = Rtmp_download(link, target);
        // The entry that classified the link need not be the first of its kind,
        // and Rtmp_download reads the first.
        if (started == -1)
            Refuse_dispatch(Text(Msg::RtmpAddressRefused));
        return started;
    }
    case DispatchRoute::Http:
        return Http_download(link, target);
    case DispatchRoute::RutubeVideo:
        return Rutube_video_download(link, target);
    case DispatchRoute::None:
        Refuse_dispatch(Text(Msg::KindNotDownloadable).arg(kind));
        return -1;
    }
    return -1;
}

void Tfrm_main::Refuse_dispatch(const QString& error)
{
    Log(error);
    Stop_download();
}

void Tfrm_main::Descriptor_resolved(const DescriptorResolution& result)
{
    const QString address = Parse_xml(result.descriptor);
    if (address.startsWith(QLatin1String("http")) && !pointsToNotFound(address, AppSettings.site_host)) {
        Http_download(address, m_resolveTarget);
    } else if (address.startsWith(QLatin1String("rtmp"))) {
        if (Rtmp_download(address, m_resolveTarget) == -1) {
            Resolution_failed(false, Text(Msg::RtmpAddressRefused));
            return;
        }
    } else {
        // Nothing fetched, no address in it, the service's placeholder, or
        // another scheme.
        Resolution_failed(result.end == ResolutionEnd::TimedOut, Text(Msg::FileNotFound));
        return;
    }
    const bool started = RunState.http_download_running || RunState.rtmp_download_running;
    if (!started)
        Report_hidden_failure();
    Q_EMIT resolutionEnded(started);
}

void Tfrm_main::Resolution_failed(bool timedOut, const QString& error)
{
    if (timedOut)
        Log(Text(Msg::ServiceNoAnswer).arg(std::max(1, int(AppSettings.get_name_timeout))));
    Refuse_dispatch(error);
    Report_hidden_failure();
    Q_EMIT resolutionEnded(false);
}

QString Tfrm_main::Parse_xml(const TrackDescriptor& descriptor)
{
    if (AppSettings.debug_mode) {
        for (const QString& entry : descriptor.debugEntries)
            Log(entry);
    }
    if (descriptor.scheme == StreamScheme::Http)
        Log(Msg::HttpCheckingLink);
    else if (descriptor.scheme == StreamScheme::Rtmp)
        Log(Msg::RtmpCheckingLink);
    return descriptor.address;
}
