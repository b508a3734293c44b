#pragma once

#include <QString>
#include <Qt>

#include <optional>

enum class ShortcutAction { None, BrowseSaveFolder, BrowseSaveFile, OpenSaveFolder, ShowHide, GetName };

// The window's keyboard shortcuts: Ctrl must be held (Alt may be held too); with
// Shift also held only S acts (Ctrl+Shift+S chooses a folder, Ctrl+S a file).
// Ctrl+G is "get name".
ShortcutAction shortcutFor(int key, Qt::KeyboardModifiers modifiers);

// The folder Ctrl+D opens for the save location `text`: nothing for an empty text;
// the program folder for a bare file name; the folder part when it exists (a root
// folder keeps its "/"); nothing when it does not exist.
std::optional<QString> folderToOpen(const QString& text, const QString& programFolder);
