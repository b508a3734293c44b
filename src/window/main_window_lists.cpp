// Lists of videos (playlists, channels, tags, TV series): read page after page
// off the window's thread, then every video joins the download queue.
#include "window/main_window.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "download/download_engine.h"
#include "download/rutube_list_reader.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"

#include <QMessageBox>

#include <algorithm>

void Tfrm_main::Connect_list_handlers()
{
    m_listReader = new RutubeListReader(this);
    connect(m_listReader, &RutubeListReader::reading, this, [this](const QString& name) {
        Log(Text(Msg::ListReading).arg(name.isEmpty() ? m_listLink : name));
    });
    connect(m_listReader, &RutubeListReader::finished, this, &Tfrm_main::List_read);
}

bool Tfrm_main::Is_list_link(const QString& link)
{
    // Without the debug lines: the request that follows logs its own.
    return classifyTypedLink(*LinkPatternTable, link).kind == kKindRutubeList;
}

bool Tfrm_main::Reading_list() const
{
    return m_listReader->isReading() || m_listAsking;
}

void Tfrm_main::Request_list(const QString& link, const QString& save_name)
{
    const std::optional<RutubeListLink> list = parseRutubeListLink(link);
    if (!list) {
        Log(Msg::InvalidLink);
        return;
    }
    if (Reading_list()) {
        // One list at a time: this one follows.
        m_listsWaiting.append({link, save_name});
        Log(Text(Msg::QueueAdded).arg(trimBlanksAndControls(link)));
        return;
    }
    m_listLink = trimBlanksAndControls(link);
    // A file name typed in the field is no name for a list's videos: its folder is.
    m_listSaveName = save_name.contains(QLatin1Char('/')) ? save_name : m_options.folder.saveDir;
    Set_busy_buttons(true);
    m_listReader->read(*list, AppSettings);
}

bool Tfrm_main::Stop_list()
{
    m_listsWaiting.clear();
    if (!m_listReader->cancel())
        return false;
    Log(Msg::OperationCanceled);
    Set_busy_buttons(Download_busy());
    return true;
}

void Tfrm_main::List_read(const RutubeListRead& read)
{
    Set_busy_buttons(Download_busy());
    for (const ListLogLine& line : listEndLines(read, std::max(1, int(AppSettings.get_name_timeout))))
        Log(listLineText(line, AppSettings.language != 0));
    if (read.end == ListEnd::Cancelled || read.videos.isEmpty()) {
        Next_list();
        return;
    }
    if (read.videos.size() <= kListConfirmAbove) {
        Queue_list_videos(read.videos, m_listSaveName);
        Next_list();
        return;
    }
    // Not modal to the application: the downloads under way go on reporting
    // while the question waits.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Kovinta"),
                                Text(Msg::ListConfirm).arg(read.videos.size()), QMessageBox::Yes | QMessageBox::No,
                                this);
    box->setObjectName(QStringLiteral("dlg_list_confirm"));
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_listAsking = true;
    const QList<RutubeListVideo> videos = read.videos;
    const QString saveName = m_listSaveName;
    connect(box, &QMessageBox::finished, this, [this, videos, saveName](int answer) {
        m_listAsking = false;
        if (answer == QMessageBox::Yes)
            Queue_list_videos(videos, saveName);
        Next_list();
    });
    box->open();
}

void Tfrm_main::Next_list()
{
    if (m_listsWaiting.isEmpty() || Reading_list())
        return;
    const auto [link, saveName] = m_listsWaiting.takeFirst();
    Request_list(link, saveName);
}

void Tfrm_main::Queue_list_videos(const QList<RutubeListVideo>& videos, const QString& save_name)
{
    // Saved and shown once: a list may hold two thousand videos.
    for (const RutubeListVideo& video : videos) {
        QueueEntry entry;
        entry.link = video.link;
        entry.file = Join_save_path(rutubeListVideoFileName(video), save_name);
        m_queue.add(entry, queuedSettingsOf(AppSettings));
    }
    Save_queue();
    Show_queue();
    Log(Text(Msg::QueueAdded).arg(m_listLink));
    // Lists always go to the queue; it starts unless something runs.
    m_queueHalted = false;
    Start_queue();
}
