#include "localisation/locale_table.h"

#include <QLatin1String>

#include <algorithm>
#include <iterator>

namespace {

struct Locale {
    std::uint32_t lcid;
    std::uint32_t ansiCodePage;
    const char* name;
};

// Sorted by LCID. Code pages and names as Windows reports them
// (LOCALE_IDEFAULTANSICODEPAGE, LOCALE_SLANGUAGE on an English system).
constexpr Locale kLocales[] = {
    {0x0401, 1256, "Arabic (Saudi Arabia)"},
    {0x0402, 1251, "Bulgarian (Bulgaria)"},
    {0x0403, 1252, "Catalan (Catalan)"},
    {0x0404, 950, "Chinese (Traditional, Taiwan)"},
    {0x0405, 1250, "Czech (Czech Republic)"},
    {0x0406, 1252, "Danish (Denmark)"},
    {0x0407, 1252, "German (Germany)"},
    {0x0408, 1253, "Greek (Greece)"},
    {0x0409, 1252, "English (United States)"},
    {0x040b, 1252, "Finnish (Finland)"},
    {0x040c, 1252, "French (France)"},
    {0x040d, 1255, "Hebrew (Israel)"},
    {0x040e, 1250, "Hungarian (Hungary)"},
    {0x040f, 1252, "Icelandic (Iceland)"},
    {0x0410, 1252, "Italian (Italy)"},
    {0x0411, 932, "Japanese (Japan)"},
    {0x0412, 949, "Korean (Korea)"},
    {0x0413, 1252, "Dutch (Netherlands)"},
    {0x0414, 1252, "Norwegian, Bokm\xe5l (Norway)"},
    {0x0415, 1250, "Polish (Poland)"},
    {0x0416, 1252, "Portuguese (Brazil)"},
    {0x0418, 1250, "Romanian (Romania)"},
    {0x0419, 1251, "Russian (Russia)"},
    {0x041a, 1250, "Croatian (Croatia)"},
    {0x041b, 1250, "Slovak (Slovakia)"},
    {0x041c, 1250, "Albanian (Albania)"},
    {0x041d, 1252, "Swedish (Sweden)"},
    {0x041e, 874, "Thai (Thailand)"},
    {0x041f, 1254, "Turkish (Turkey)"},
    {0x0420, 1256, "Urdu (Islamic Republic of Pakistan)"},
    {0x0421, 1252, "Indonesian (Indonesia)"},
    {0x0422, 1251, "Ukrainian (Ukraine)"},
    {0x0423, 1251, "Belarusian (Belarus)"},
    {0x0424, 1250, "Slovenian (Slovenia)"},
    {0x0425, 1257, "Estonian (Estonia)"},
    {0x0426, 1257, "Latvian (Latvia)"},
    {0x0427, 1257, "Lithuanian (Lithuania)"},
    {0x0429, 1256, "Persian (Iran)"},
    {0x042a, 1258, "Vietnamese (Vietnam)"},
    {0x042b, 0, "Armenian (Armenia)"},
    {0x042c, 1254, "Azeri (Latin, Azerbaijan)"},
    {0x042d, 1252, "Basque (Basque)"},
    {0x042f, 1251, "Macedonian (Former Yugoslav Republic of Macedonia)"},
    {0x0436, 1252, "Afrikaans (South Africa)"},
    {0x0437, 0, "Georgian (Georgia)"},
    {0x0438, 1252, "Faroese (Faroe Islands)"},
    {0x0439, 0, "Hindi (India)"},
    {0x043e, 1252, "Malay (Malaysia)"},
    {0x043f, 1251, "Kazakh (Kazakhstan)"},
    {0x0440, 1251, "Kyrgyz (Kyrgyzstan)"},
    {0x0441, 1252, "Kiswahili (Kenya)"},
    {0x0443, 1254, "Uzbek (Latin, Uzbekistan)"},
    {0x0444, 1251, "Tatar (Russia)"},
    {0x0450, 1251, "Mongolian (Cyrillic, Mongolia)"},
    {0x0456, 1252, "Galician (Galician)"},
    {0x0804, 936, "Chinese (Simplified, PRC)"},
    {0x0807, 1252, "German (Switzerland)"},
    {0x0809, 1252, "English (United Kingdom)"},
    {0x080a, 1252, "Spanish (Mexico)"},
    {0x080c, 1252, "French (Belgium)"},
    {0x0810, 1252, "Italian (Switzerland)"},
    {0x0813, 1252, "Dutch (Belgium)"},
    {0x0814, 1252, "Norwegian, Nynorsk (Norway)"},
    {0x0816, 1252, "Portuguese (Portugal)"},
    {0x081a, 1250, "Serbian (Latin, Serbia)"},
    {0x081d, 1252, "Swedish (Finland)"},
    {0x082c, 1251, "Azeri (Cyrillic, Azerbaijan)"},
    {0x0843, 1251, "Uzbek (Cyrillic, Uzbekistan)"},
    {0x0c04, 950, "Chinese (Traditional, Hong Kong S.A.R.)"},
    {0x0c07, 1252, "German (Austria)"},
    {0x0c09, 1252, "English (Australia)"},
    {0x0c0a, 1252, "Spanish (Spain, International Sort)"},
    {0x0c0c, 1252, "French (Canada)"},
    {0x0c1a, 1251, "Serbian (Cyrillic, Serbia)"},
    {0x1004, 936, "Chinese (Simplified, Singapore)"},
    {0x1009, 1252, "English (Canada)"},
    {0x100c, 1252, "French (Switzerland)"},
    {0x1409, 1252, "English (New Zealand)"},
    {0x1809, 1252, "English (Ireland)"},
};

static_assert(std::is_sorted(std::begin(kLocales), std::end(kLocales),
                             [](const Locale& a, const Locale& b) { return a.lcid < b.lcid; }));

const Locale* find(std::uint32_t lcid)
{
    const auto it = std::lower_bound(std::begin(kLocales), std::end(kLocales), lcid,
                                     [](const Locale& l, std::uint32_t id) { return l.lcid < id; });
    return it != std::end(kLocales) && it->lcid == lcid ? it : nullptr;
}

}  // namespace

std::uint32_t defaultAnsiCodePage(std::uint32_t lcid)
{
    const Locale* locale = find(lcid);
    return locale ? locale->ansiCodePage : 0;
}

std::optional<QString> nativeLanguageName(std::uint32_t lcid)
{
    // By primary language (the LCID's low ten bits): every country's English
    // reads "English".
    static const struct {
        std::uint32_t primary;
        const char16_t* name;
    } kNative[] = {
        {0x02, u"Български"}, {0x04, u"中文"},     {0x05, u"Čeština"},   {0x07, u"Deutsch"},
        {0x09, u"English"},   {0x0a, u"Español"},  {0x0c, u"Français"},  {0x0e, u"Magyar"},
        {0x10, u"Italiano"},  {0x11, u"日本語"},   {0x12, u"한국어"},    {0x13, u"Nederlands"},
        {0x15, u"Polski"},    {0x16, u"Português"}, {0x19, u"Русский"},  {0x1a, u"Hrvatski"},
        {0x1b, u"Slovenčina"}, {0x1f, u"Türkçe"},  {0x22, u"Українська"}, {0x23, u"Беларуская"},
        {0x25, u"Eesti"},     {0x26, u"Latviešu"}, {0x27, u"Lietuvių"},  {0x2b, u"Հայերեն"},
        {0x37, u"ქართული"},   {0x3f, u"Қазақ тілі"},
    };
    if (!find(lcid))
        return std::nullopt;
    for (const auto& entry : kNative)
        if (entry.primary == (lcid & 0x3ffu))
            return QString::fromUtf16(entry.name);
    return std::nullopt;
}

std::optional<QString> localeName(std::uint32_t lcid)
{
    const Locale* locale = find(lcid);
    if (!locale)
        return std::nullopt;
    return QString::fromLatin1(locale->name);
}
