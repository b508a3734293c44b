// The language file reader over arbitrary bytes: the PE resource directory,
// the header, the class texts and the string texts. Nothing may crash, hang or
// read outside the input, and what one lookup reports must agree with another.
// Built as a libFuzzer target with Clang (KOVINTA_FUZZ) and replayed over the
// stored corpus as an ordinary test.

#include "localisation/class_texts.h"
#include "localisation/language_file.h"
#include "localisation/pe_module.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "language file reader: %s\n", what);
    std::abort();
}

void readTexts(const TLcf& lcf, std::uint32_t lcid)
{
    const std::optional<LanguagePosition> position = lcf.FindLanguage(lcid);
    if (!position)
        fail("the chosen language is not found");
    TProps props(lcf);
    props.LoadClass(position->column, {QStringLiteral("Tfrm_main"), QStringLiteral("TForm"),
                                       QStringLiteral("TComponent")});
    for (const TProp& prop : props.entries())
        if (!prop.hasText && !prop.text.isEmpty())
            fail("an entry without a text carries one");
    // A few toolkit texts of each group: every lookup walks the directory.
    for (const std::uint16_t id : {65000, 65012, 65100, 65204, 65420, 65503})
        lcf.LoadResText(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<PeModule> module = PeModule::read(bytes)) {
        // A lookup never finds data larger than the file it came from, and the
        // case of the name asked for does not matter.
        for (const char16_t* name : {u"LCHEADER", u"lcheade2", u"TFRM_MAIN", u"65012"}) {
            const std::optional<QByteArray> found = module->findRcData(name);
            if (found && found->size() > bytes.size())
                fail("a resource larger than the file");
            if (found != module->findRcData(QString::fromUtf16(name).toLower()))
                fail("the case of a name changed a lookup");
        }
    }

    TLcf lcf;
    QList<std::uint32_t> offered;
    const int result = lcf.OpenBytes(bytes, 1049, [&](std::uint32_t lcid, QObject*) {
        offered.append(lcid);
        return true;
    });
    if (result < -1 || result > 1)
        fail("Open gave a result outside -1..1");
    if (result >= 0 && offered != lcf.languages())
        fail("the enumeration differs from the header");
    if (result == 1)
        readTexts(lcf, 1049);

    // Every language of the file, chosen in turn (a few, for large headers).
    for (qsizetype i = 0; i < offered.size() && i < 4; ++i) {
        TLcf other;
        if (other.OpenBytes(bytes, offered[i]) != 1)
            fail("a language the header offers cannot be chosen");
        if (other.FindLanguage(offered[i])->column > i)
            fail("a language is found after its first place");
        readTexts(other, offered[i]);
    }
    return 0;
}
