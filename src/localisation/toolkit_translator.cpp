#include "localisation/toolkit_translator.h"

#include "localisation/language_file.h"
#include "localisation/toolkit_texts.h"

ToolkitTranslator::ToolkitTranslator(const TLcf& lcf, QObject* parent) : QTranslator(parent), m_lcf(lcf) {}

QString ToolkitTranslator::translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                                     int /*n*/) const
{
    if (!context || !sourceText)
        return {};
    const std::optional<std::uint16_t> id = toolkitTextId(context, sourceText);
    if (!id)
        return {};
    // A null text sends Qt on to the next translator and finally its own text.
    return m_lcf.LoadResText(*id).value_or(QString());
}
