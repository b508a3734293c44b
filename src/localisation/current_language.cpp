#include "localisation/current_language.h"

#include "localisation/toolkit_translator.h"

#include <QCoreApplication>

#include <memory>

namespace {

struct CurrentLanguage {
    std::unique_ptr<TLcf> file;
    std::unique_ptr<ToolkitTranslator> translator;  // reads `file`: goes first
};

CurrentLanguage g_language;

}  // namespace

void LcClose()
{
    // Removing the translator waits for any translation running on another
    // thread (Qt guards its translator list), so none reads the file after this.
    if (g_language.translator)
        QCoreApplication::removeTranslator(g_language.translator.get());
    g_language.translator.reset();
    g_language.file.reset();
}

int LcOpenFile(const QString& file, std::uint32_t lcid, const TLcf::Enumerator& enumerate, QObject* userData)
{
    LcClose();
    auto opened = std::make_unique<TLcf>();
    const int result = opened->Open(file, lcid, enumerate, userData);
    if (result < TLcf::LanguageChosen)
        return result;
    g_language.file = std::move(opened);
    // The file is complete before the translator is installed, and Qt adds the
    // translator under its lock: a lookup gets either Qt's text or the file's.
    g_language.translator = std::make_unique<ToolkitTranslator>(*g_language.file);
    QCoreApplication::installTranslator(g_language.translator.get());
    return result;
}

const TLcf* LcCurrent()
{
    return g_language.file.get();
}
