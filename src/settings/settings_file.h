#pragma once

#include "settings/app_settings.h"

#include <QStringList>

#include <optional>

class SecretBox;

// Reads every key of kovinta.ini at `path` into `settings`. Never fails: what
// cannot be read (missing file, garbage, a directory, a dangling link) gives the
// defaults. Never creates the file.
void Load_settings(const QString& path, TAppSettings& settings, const SecretBox& secrets);

// Every program that writes kovinta.ini holds this advisory lock (flock on
// "<path>.lock" beside it) from reading the file for a merge to replacing it, so
// that two programs saving at once never lose each other's changes. A lock
// file that cannot be made (a read-only folder) leaves the save unlocked.
class SettingsLock final {
public:
    explicit SettingsLock(const QString& settingsPath);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

private:
    int m_fd = -1;
};

// The recent folders to write: `mine` first, then the folders another program
// added to the file since this one read `loaded` (those in `current` but in
// neither list), in the file's order.
QStringList Merge_save_history(const QStringList& mine, const QStringList& loaded, const QStringList& current);

// Under the settings lock: writes the keys that are written back, then the
// recent save folders (section "save"; with `loaded_history`, the list as this
// program read it, merged with what other programs added since), replacing the
// file atomically. Lines the
// program does not own stay byte for byte. On failure throws AppError("Unable
// to write to <path>", with the system's reason when the write itself failed)
// and the old file is left as it was.
void Save_settings(const QString& path, const TAppSettings& settings, const QStringList& save_history,
                   const SecretBox& secrets, const std::optional<QStringList>& loaded_history = std::nullopt);

// Under the settings lock: writes back the recent save folders only (merged as
// above), leaving every other line of the file as it is now. What a headless
// download saves. `russian` chooses the language of the error.
void Save_save_history(const QString& path, const QStringList& save_history, const QStringList& loaded_history,
                       bool russian);

// Removes the temporary files (".kovinta.ini.save-XXXXXX") that a save killed
// before its rename left beside the settings file; no other file is touched. Takes the settings lock, so that a
// save in progress in another program keeps its own.
void Remove_stale_save_files(const QString& path);

// The values of section "save" at keys "0" .. "n-1" (n the number of entries in
// the section) that name existing folders, in key order.
QStringList Read_save_history(const QString& path);
