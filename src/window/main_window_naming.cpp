// The window's side of file names and the save location: the fallback name, the
// recent folders, the browse button with its two choosers, opening a folder.
#include "window/main_window.h"

#include "download/download_engine.h"

#include "naming/file_names.h"
#include "settings/app_settings.h"
#include "settings/settings_file.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <functional>

namespace {

// QPushButton reports only left-button clicks; the browse button acts on the
// release of the left and of the right button. A click that no mouse release
// made (Space on the focused button, a screen reader's press) is a left one.
class MouseUpRelay final : public QObject {
public:
    MouseUpRelay(QObject* parent, std::function<void(Qt::MouseButton)> onRelease)
        : QObject(parent), m_onRelease(std::move(onRelease))
    {
    }
    // The button's click came from the release the relay has acted on already.
    bool clickFromRelease() const { return m_releasing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            m_releasing = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            m_onRelease(static_cast<QMouseEvent*>(event)->button());
            // The button clicks while it handles this release, right after the filter.
            m_releasing = true;
            QMetaObject::invokeMethod(this, [this] { m_releasing = false; }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(Qt::MouseButton)> m_onRelease;
    bool m_releasing = false;
};

}  // namespace

void Tfrm_main::Connect_naming_handlers()
{
    auto* relay = new MouseUpRelay(btn_browse, [this](Qt::MouseButton button) { btn_browseMouseUp(button); });
    btn_browse->installEventFilter(relay);
    connect(btn_browse, &QPushButton::clicked, this, [this, relay] {
        if (!relay->clickFromRelease())
            btn_browseMouseUp(Qt::LeftButton);
    });
}

void Tfrm_main::Open_folder(const QString& folder)
{
    Open_file(folder);
}

void Tfrm_main::Open_file(const QString& file)
{
    const QUrl url = QUrl::fromLocalFile(file);
    const bool opened = m_options.desktop.openUrl ? m_options.desktop.openUrl(url) : QDesktopServices::openUrl(url);
    // Without xdg-open (or a desktop's own opener) Qt only writes a warning to
    // standard error, which a tray program's user never sees.
    if (!opened)
        Log(Text(Msg::OpenFailed).arg(file));
}

void Tfrm_main::Load_save_history()
{
    m_loadedSaveHistory = Read_save_history(SettingsPath());
    for (const QString& folder : m_loadedSaveHistory) {
        // Earlier versions stored the settings folder when no folder was typed.
        if (programFolder().portable || QDir::cleanPath(folder) != QDir::cleanPath(Local_dir()))
            edt_savename->addItem(folder);
    }
}

void Tfrm_main::btn_browseMouseUp(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        Browse_save_target(true);
    else if (button == Qt::RightButton)
        Browse_save_target(false);
}

QFileDialog* Tfrm_main::Folder_dialog()
{
    if (!dlg_browsefolder) {
        dlg_browsefolder = new QFileDialog(this);
        dlg_browsefolder->setObjectName(QStringLiteral("dlg_browsefolder"));
        dlg_browsefolder->setAcceptMode(QFileDialog::AcceptOpen);
        dlg_browsefolder->setFileMode(QFileDialog::Directory);
        dlg_browsefolder->setOption(QFileDialog::ShowDirsOnly, true);
        connect(dlg_browsefolder, &QFileDialog::fileSelected, this, &Tfrm_main::dlg_browsefolderSelected);
    }
    return dlg_browsefolder;
}

void Tfrm_main::Browse_save_target(bool save_dialog)
{
    // The choosers are shown, not run in a nested event loop: the clipboard, the
    // running tool and the tray go on being served while one is open, and the
    // choice arrives through the dialog's signal.
    QFileDialog* dialog = nullptr;
    if (save_dialog) {
        dialog = Save_dialog();
        dialog->setWindowTitle(Text(Msg::SaveAsTitle));
        // Today's video links are saved as MP4.
        const bool video = !Rutube_video_id(edt_ads->text()).isEmpty();
        const QString typed = video ? QStringLiteral("MP4 (*.mp4)") : QStringLiteral("FLV (*.flv *.iflv)");
        dialog->setNameFilters({typed, QStringLiteral("All files (*)")});
        dialog->selectNameFilter(typed);
        dialog->setDefaultSuffix(video ? QStringLiteral("mp4") : QStringLiteral("flv"));
        connect(dialog, &QFileDialog::fileSelected, this, &Tfrm_main::dlg_savefileSelected, Qt::UniqueConnection);
    } else {
        m_browseFileName =
            AppSettings.preserve_filenames ? fileNamePart(edt_savename->currentText()) : QString();
        dialog = Folder_dialog();
        dialog->setWindowTitle(Text(Msg::SelectFolderTitle));
    }
    // Mended: both opened in the folder the program was started from.
    dialog->setDirectory(Browse_start_folder());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

QString Tfrm_main::Browse_start_folder() const
{
    const QString folder = directoryPart(edt_savename->currentText());
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return programFolder().saveDir;
}

void Tfrm_main::dlg_savefileSelected(const QString& file)
{
    edt_savename->setEditText(file);
}

void Tfrm_main::dlg_browsefolderSelected(const QString& folder)
{
    edt_savename->setEditText(folderChoiceText(folder, m_browseFileName, !m_browseFileName.isEmpty()));
}
