#include "core/messages.h"

#include <array>
#include <utility>

namespace {

struct Entry {
    Msg id;
    const char16_t* english;
    const char16_t* russian;
};

// Kept in the order of the enum (checked at compile time).
constexpr Entry kCatalogue[] = {
    {Msg::CriticalErrorTag, u"[Critical error] ", u"[Критическая ошибка] "},
    {Msg::UnableToWrite, u"Unable to write to %1", u"Невозможно записать в %1"},
    {Msg::WindowCaption, u"Kovinta 0.1.9b", u"Kovinta 0.1.9b"},
    {Msg::PatternFileMissing, u"[Warning] Could not open file \"%1\". Using default expressions.",
     u"[Уведомление] Не удаётся открыть файл \"%1\", содержащий правила разбора ссылок. Будут использоваться правила, вшитые в программу."},
};

constexpr bool catalogueInEnumOrder()
{
    for (std::size_t i = 0; i < std::size(kCatalogue); ++i)
        if (static_cast<std::size_t>(kCatalogue[i].id) != i)
            return false;
    return true;
}
static_assert(catalogueInEnumOrder(), "message catalogue must follow the order of enum Msg");

}  // namespace

QString messageText(Msg id, bool russian)
{
    const auto index = static_cast<std::size_t>(id);
    if (index >= std::size(kCatalogue))
        return {};
    const Entry& e = kCatalogue[index];
    return QString::fromUtf16(russian ? e.russian : e.english);
}

int messageCount()
{
    return static_cast<int>(std::size(kCatalogue));
}
