#include "localisation/locale_table.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// The two shipped languages, both ends of the sorted table, a locale without
// an ANSI code page, and LCIDs the table does not hold.
TEST(LocaleTable, CodePagesAndNames)
{
    const struct {
        std::uint32_t lcid;
        std::uint32_t codePage;
        std::optional<QString> name;
    } cases[] = {
        {1033, 1252, u"English (United States)"_s},
        {1049, 1251, u"Russian (Russia)"_s},
        {0x0401, 1256, u"Arabic (Saudi Arabia)"_s},
        {0x1809, 1252, u"English (Ireland)"_s},
        {0x0439, 0, u"Hindi (India)"_s},
        {0, 0, std::nullopt},
        {0x0400, 0, std::nullopt},
        {0xffffffffu, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultAnsiCodePage(c.lcid), c.codePage) << c.lcid;
        EXPECT_EQ(localeName(c.lcid), c.name) << c.lcid;
    }
}

// A language box names each language in itself; one the table does not name so
// falls back on its English name, and an unknown LCID has none.
TEST(LocaleTable, NativeLanguageNames)
{
    const struct {
        std::uint32_t lcid;
        std::optional<QString> name;
    } cases[] = {
        {1033, u"English"_s},
        {1049, u"Русский"_s},
        {0x1809, u"English"_s},  // English (Ireland): the language, not the country
        {0x0422, u"Українська"_s},
        {0x0407, u"Deutsch"_s},
        {0x0439, std::nullopt},  // Hindi: not in the table of names
        {0x0400, std::nullopt},
        {0x0819, std::nullopt},  // not a locale of the table, though its language is
    };
    for (const auto& c : cases)
        EXPECT_EQ(nativeLanguageName(c.lcid), c.name) << c.lcid;
}

}  // namespace
