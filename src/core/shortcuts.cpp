#include "core/shortcuts.h"

#include <QFileInfo>

ShortcutAction shortcutFor(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier))
        return ShortcutAction::None;
    if (modifiers & Qt::ShiftModifier)
        return key == Qt::Key_S ? ShortcutAction::BrowseSaveFolder : ShortcutAction::None;
    switch (key) {
    case Qt::Key_S:
        return ShortcutAction::BrowseSaveFile;
    case Qt::Key_D:
        return ShortcutAction::OpenSaveFolder;
    case Qt::Key_W:
        return ShortcutAction::ShowHide;
    case Qt::Key_G:
        return ShortcutAction::GetName;
    default:
        return ShortcutAction::None;
    }
}

std::optional<QString> folderToOpen(const QString& text, const QString& programFolder)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return programFolder;
    const QString folder = slash == 0 ? QStringLiteral("/") : text.left(slash);
    if (QFileInfo(folder).isDir())
        return folder;
    return std::nullopt;
}
