#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The toolkit's own texts that a language file can replace (standard dialog
// buttons, the context menus of edit fields, the file dialog), each with the
// numeric identifier of its string-text resource. Qt looks its texts up by
// context and source text; a language file names them by number.
struct ToolkitText {
    std::uint16_t id;
    std::string_view context;
    std::string_view sourceText;
};

std::span<const ToolkitText> toolkitTexts();

// The identifier of a Qt text, or nothing for a text the table does not hold.
std::optional<std::uint16_t> toolkitTextId(std::string_view context, std::string_view sourceText);
