#pragma once

#include "settings/app_settings.h"

#include <QStringList>

class SecretBox;

// Reads every key of kovinta.ini at `path` into `settings`. Never fails: what
// cannot be read (missing file, garbage, a directory, a dangling link) gives the
// defaults. Never creates the file.
void Load_settings(const QString& path, TAppSettings& settings, const SecretBox& secrets);

// Writes the keys that are written back, then the recent save folders (section
// "save"), replacing the file atomically. Lines the program does not own stay
// byte for byte. On failure throws AppError("Unable to write to <path>") and the
// old file is left as it was.
void Save_settings(const QString& path, const TAppSettings& settings, const QStringList& save_history,
                   const SecretBox& secrets);

// The values of section "save" at keys "0" .. "n-1" (n the number of entries in
// the section) that name existing folders, in key order.
QStringList Read_save_history(const QString& path);
