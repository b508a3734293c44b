#pragma once

#include "localisation/language_file.h"

#include <QString>

#include <cstdint>

// The program's current language: at most one open language file, and while
// there is one, the translator that routes the toolkit's texts through it.

// Closes the current language (if any), then opens `file` for `lcid`. With
// result 1 the language is current and the toolkit's texts follow it; with
// -1 or 0 (TLcf::Open) no language is current and Qt's own texts are back.
int LcOpenFile(const QString& file, std::uint32_t lcid, const TLcf::Enumerator& enumerate = {},
               QObject* userData = nullptr);

// The current language file, or null.
const TLcf* LcCurrent();

// Removes the translator, then closes the file.
void LcClose();
