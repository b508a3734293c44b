#include "window/apply_language.h"

#include "localisation/class_texts.h"
#include "localisation/current_language.h"
#include "localisation/property_path.h"
#include "window/widget_properties.h"

#include <QMetaObject>
#include <QStringList>
#include <QWidget>

namespace {

// The window's class and its base classes, nearest first, down to QObject:
// each may have its own texts in the file, named after the class.
QStringList classChain(const QWidget* window)
{
    QStringList chain;
    for (const QMetaObject* meta = window->metaObject(); meta; meta = meta->superClass())
        chain << QString::fromLatin1(meta->className());
    return chain;
}

void applyEntry(const TProp& entry, const WidgetProperties& properties)
{
    QObject* component = properties.findComponent(entry.component);
    if (!component)
        return;
    const QList<PathPart> parts = splitPropertyPath(entry.propertyPath);
    PropertyHolder current{PropertyHolder::Kind::Object, component};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const PathPart& part = parts[i];
        if (part.kind != PathPart::Index::None && !part.indexValid)
            return;
        const std::optional<PropertyInfo> property = properties.findProperty(current, part.name);
        if (!property)
            return;
        if (i == parts.size() - 1) {
            // An index on the last part names the list or collection itself,
            // which holds no text: such an entry changes nothing.
            if (property->kind == PropertyInfo::Kind::Text && property->writable && property->read() != entry.text)
                property->write(entry.text);
            return;
        }
        if (property->kind != PropertyInfo::Kind::Object)
            return;
        current = property->value;
        switch (part.kind) {
        case PathPart::Index::Line:
            // A line of a string list ends the path; what follows is not read.
            if (current.kind == PropertyHolder::Kind::StringList && part.index >= 0 &&
                part.index < properties.lineCount(current) && properties.line(current, part.index) != entry.text)
                properties.setLine(current, part.index, entry.text);
            return;
        case PathPart::Index::Item:
            current = properties.item(current, part.index);
            if (current.kind == PropertyHolder::Kind::Absent)
                return;
            break;
        case PathPart::Index::None:
            if (current.kind == PropertyHolder::Kind::Absent)
                return;
            break;
        }
    }
}

}  // namespace

void ApplyEntry(const TProp& entry, QWidget* window)
{
    applyEntry(entry, WidgetProperties(window));
}

bool LcApplyToForm(QWidget* window)
{
    const TLcf* lcf = LcCurrent();
    if (!lcf || !lcf->chosenLcid())
        return false;
    const std::optional<LanguagePosition> language = lcf->FindLanguage(*lcf->chosenLcid());
    if (!language)
        return false;
    TProps props(*lcf);
    if (!props.LoadClass(language->column, classChain(window)))
        return false;
    const WidgetProperties properties(window);
    for (const TProp& entry : props.entries())
        if (entry.hasText)
            applyEntry(entry, properties);
    return true;
}
