#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What the program needs to know of a Windows language identifier (LCID) of a
// language file: the default ANSI code page Windows gives the locale, and the
// locale's full English name. Linux has no LCIDs, so this is a table.

// The default ANSI code page, or 0 for an LCID the table does not hold and for
// the locales Windows gives no ANSI code page (those of Unicode-only scripts).
std::uint32_t defaultAnsiCodePage(std::uint32_t lcid);

// The locale's full name, such as "Russian (Russia)"; nothing for an unknown LCID.
std::optional<QString> localeName(std::uint32_t lcid);

// The name of the LCID's language in that language, as a reader of it looks for
// it in a language box ("English", "Русский"); nothing for a language the
// table does not name so (a language box falls back on localeName()).
std::optional<QString> nativeLanguageName(std::uint32_t lcid);
