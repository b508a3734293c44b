/*
 * Maps the property names that language files use to text that can be read, and often written, on
 * the main window's widgets and actions. findComponent locates an object by case-insensitive
 * object name. findProperty resolves a name first against the program's own names, then against Qt
 * meta-properties, and returns either a text accessor or a holder for a nested object, a string
 * list or a collection. String lists, such as combo items and memo lines, are then reached by
 * index through lineCount, line and setLine. Collections, such as button groups and status bar
 * panels, give up their members through item.
 */
#include "window/widget_properties.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

bool sameName(QStringView a, QStringView b)
{
    // Names match ignoring case, so Caption and caption are the same.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

PropertyInfo textProperty(std::function<QString()> read, std::function<void(const QString&)> write = {})
{
    // Writable only when a setter is given; without one the property can be read but not set.
    PropertyInfo info;
    info.kind = PropertyInfo::Kind::Text;
    info.writable = static_cast<bool>(write);
    info.read = std::move(read);
    info.write = std::move(write);
    return info;
}

// A text property over a Qt class's own getter and setter.
template <typename T>
PropertyInfo accessor(T* object, QString (T::*get)() const, void (T::*set)(const QString&))
{
    // The object and member pointers are captured in the lambdas, so the object must outlive the
    // returned PropertyInfo.
    return textProperty([object, get] { return (object->*get)(); },
                        [object, set](const QString& t) { (object->*set)(t); });
}

PropertyInfo holderProperty(PropertyHolder::Kind kind, QObject* object)
{
    // Holds a nested object, list or collection instead of text, for findProperty, lineCount,
    // line, setLine or item to resolve further.
    PropertyInfo info;
    info.kind = PropertyInfo::Kind::Object;
    info.value = {kind, object};
    return info;
}

// A page of a tab widget: Qt keeps its caption in the tab bar, not in the page.
QTabWidget* tabWidgetOf(QWidget* page)
{
    // A page sits in the tab widget's internal stack, so its tab widget is the grandparent;
    // indexOf confirms the page is one of its tabs and not a deeper descendant.
    QWidget* stack = page->parentWidget();
    auto* tabs = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr);
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

std::optional<PropertyInfo> caption(QObject* object)
{
    // Buttons, labels, group boxes, menus and actions are tried before the general widget cases
    // below.
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return accessor<QAbstractButton>(button, &QAbstractButton::text, &QAbstractButton::setText);
    if (auto* label = qobject_cast<QLabel*>(object))
        return accessor<QLabel>(label, &QLabel::text, &QLabel::setText);
    if (auto* group = qobject_cast<QGroupBox*>(object))
        return accessor<QGroupBox>(group, &QGroupBox::title, &QGroupBox::setTitle);
    // A submenu's title is also the text its parent menu shows for it.
    if (auto* menu = qobject_cast<QMenu*>(object))
        return accessor<QMenu>(menu, &QMenu::title, &QMenu::setTitle);
    if (auto* action = qobject_cast<QAction*>(object))
        return accessor<QAction>(action, &QAction::text, &QAction::setText);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return std::nullopt;
    // The tab index is looked up on every read and write, so the property follows its page if tabs
    // move.
    if (QTabWidget* tabs = tabWidgetOf(widget)) {
        return textProperty([tabs, widget] { return tabs->tabText(tabs->indexOf(widget)); },
                            [tabs, widget](const QString& t) { tabs->setTabText(tabs->indexOf(widget), t); });
    }
    // Plain containers (the settings pages among them) keep their caption as
    // their window title; other controls have no caption.
    if (widget->metaObject() == &QWidget::staticMetaObject)
        return accessor<QWidget>(widget, &QWidget::windowTitle, &QWidget::setWindowTitle);
    // Any widget subclass ends here, e.g. a QFrame, because the check above compares exact
    // meta-objects and so admits only plain QWidget instances.
    return std::nullopt;
}

std::optional<PropertyInfo> text(QObject* object)
{
    if (auto* edit = qobject_cast<QLineEdit*>(object))
        return accessor<QLineEdit>(edit, &QLineEdit::text, &QLineEdit::setText);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(object))
        return accessor<QPlainTextEdit>(memo, &QPlainTextEdit::toPlainText, &QPlainTextEdit::setPlainText);
    // An editable combo reads its current text and writes only its edit text; its items stay as
    // they are.
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        if (!combo->isEditable())  // a drop-down list shows one of its items, no text of its own
            return textProperty([combo] { return combo->currentText(); });
        return accessor<QComboBox>(combo, &QComboBox::currentText, &QComboBox::setEditText);
    }
    // The status bar's panels are labels.
    if (auto* label = qobject_cast<QLabel*>(object))
        return accessor<QLabel>(label, &QLabel::text, &QLabel::setText);
    return std::nullopt;
}

std::optional<PropertyInfo> hint(QObject* object)
{
    // Widgets and actions use their tooltip as the hint; other objects, a button group for
    // instance, have none.
    if (auto* widget = qobject_cast<QWidget*>(object))
        return accessor<QWidget>(widget, &QWidget::toolTip, &QWidget::setToolTip);
    if (auto* action = qobject_cast<QAction*>(object))
        return accessor<QAction>(action, &QAction::toolTip, &QAction::setToolTip);
    return std::nullopt;
}

QPlainTextEdit* memoOf(const PropertyHolder& list)
{
    // Memos and combos are both StringList holders; the object's class decides which one is in
    // hand, and any other object gives null.
    return list.kind == PropertyHolder::Kind::StringList ? qobject_cast<QPlainTextEdit*>(list.object) : nullptr;
}

QComboBox* comboOf(const PropertyHolder& list)
{
    return list.kind == PropertyHolder::Kind::StringList ? qobject_cast<QComboBox*>(list.object) : nullptr;
}

}  // namespace

QObject* WidgetProperties::findComponent(QStringView name) const
{
    // An empty name finds nothing, not even unnamed objects.
    if (name.isEmpty())
        return nullptr;
    if (sameName(m_window->objectName(), name))
        return m_window;
    // The window itself is checked first, then its descendants in findChildren order, so among
    // duplicate names the first one found wins.
    const QList<QObject*> all = m_window->findChildren<QObject*>();
    for (QObject* object : all)
        if (sameName(object->objectName(), name))
            return object;
    return nullptr;
}

std::optional<PropertyInfo> WidgetProperties::findProperty(const PropertyHolder& holder, QStringView name) const
{
    // Lists and collections are reached only through their indices.
    if (holder.kind != PropertyHolder::Kind::Object || !holder.object)
        return std::nullopt;
    // When a fixed name gives nothing for this object, Qt's property of the same name is tried.
    // Text on a button, for example, falls through to QAbstractButton's text property.
    if (std::optional<PropertyInfo> named = namedProperty(holder.object, name))
        return named;
    return qtProperty(holder.object, name);
}

std::optional<PropertyInfo> WidgetProperties::namedProperty(QObject* object, QStringView name) const
{
    if (sameName(name, u"Caption")) {
        // The program writes its caption itself, with its version; a language
        // file does not change it.
        if (object == m_window)
            return textProperty([window = m_window] { return window->windowTitle(); });
        return caption(object);
    }
    if (sameName(name, u"Text"))
        return text(object);
    if (sameName(name, u"Hint"))
        return hint(object);
    // Items and Lines give holders, not text; their entries are read through lineCount, line and
    // setLine, or through item.
    if (sameName(name, u"Items")) {
        if (qobject_cast<QComboBox*>(object))
            return holderProperty(PropertyHolder::Kind::StringList, object);
        if (qobject_cast<QButtonGroup*>(object))
            return holderProperty(PropertyHolder::Kind::Collection, object);
        return std::nullopt;
    }
    if (sameName(name, u"Lines")) {
        if (qobject_cast<QPlainTextEdit*>(object))
            return holderProperty(PropertyHolder::Kind::StringList, object);
        return std::nullopt;
    }
    if (sameName(name, u"Panels")) {
        if (qobject_cast<QStatusBar*>(object))
            return holderProperty(PropertyHolder::Kind::Collection, object);
        return std::nullopt;
    }
    if (sameName(name, u"EditLabel")) {
        // A labelled edit: its label is named after it and is its buddy.
        auto* widget = qobject_cast<QWidget*>(object);
        // Example: an edit named ed_path needs a QLabel named ed_path_label anywhere under the
        // window.
        auto* label = widget ? m_window->findChild<QLabel*>(widget->objectName() + QStringLiteral("_label")) : nullptr;
        if (!label || label->buddy() != widget)
            return std::nullopt;
        return holderProperty(PropertyHolder::Kind::Object, label);
    }
    return std::nullopt;
}

std::optional<PropertyInfo> WidgetProperties::qtProperty(QObject* object, QStringView name) const
{
    // Qt's own properties from QObject's subclasses on: objectName is how the
    // program and its language files find a control, not a text of the window.
    const QMetaObject* meta = object->metaObject();
    // Starting at QObject's property count skips QObject's own properties, objectName among them.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Names compare case-insensitively; the first matching property wins.
        if (QLatin1String(property.name()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        PropertyInfo info;
        if (property.metaType().id() == QMetaType::QString) {
            info = textProperty([object, property] { return property.read(object).toString(); });
            // The window's caption is the program's, by either name.
            const bool windowCaption =
                object == m_window && property.propertyIndex() == meta->indexOfProperty("windowTitle");
            // The window's windowTitle stays read-only here too, as it does for Caption in
            // namedProperty.
            if (property.isWritable() && !windowCaption)
                info.write = [object, property](const QString& t) { property.write(object, t); };
            info.writable = static_cast<bool>(info.write);
        } else if (property.metaType().flags() & QMetaType::PointerToQObject) {
            info.kind = PropertyInfo::Kind::Object;
            info.value = {PropertyHolder::Kind::Object, property.read(object).value<QObject*>()};
            // A null pointer value is marked Absent rather than given as an Object holder with no
            // object.
            if (!info.value.object)
                info.value.kind = PropertyHolder::Kind::Absent;
        }
        // A property of any other type is still returned as found, as a default PropertyInfo
        // carrying no reader, writer or object.
        return info;
    }
    return std::nullopt;
}

int WidgetProperties::lineCount(const PropertyHolder& list) const
{
    if (QPlainTextEdit* memo = memoOf(list)) {
        // An empty memo still holds one empty block, but no line.
        const QTextDocument* document = memo->document();
        // Each block is one line, so a memo holding "a\nb" has 2 lines.
        return document->isEmpty() ? 0 : document->blockCount();
    }
    if (QComboBox* combo = comboOf(list))
        return combo->count();
    return 0;
}

QString WidgetProperties::line(const PropertyHolder& list, int index) const
{
    // Out-of-range indices and holders that are neither memo nor combo, whose lineCount is 0, give
    // an empty string; past this check, comboOf is non-null whenever memoOf is null.
    if (index < 0 || index >= lineCount(list))
        return {};
    if (QPlainTextEdit* memo = memoOf(list))
        return memo->document()->findBlockByNumber(index).text();
    return comboOf(list)->itemText(index);
}

void WidgetProperties::setLine(const PropertyHolder& list, int index, const QString& text) const
{
    if (index < 0 || index >= lineCount(list))
        return;
    if (QPlainTextEdit* memo = memoOf(list)) {
        // Selects from the start of the block to its end and types over it, so only that line
        // changes and the line breaks around it remain.
        QTextCursor cursor(memo->document()->findBlockByNumber(index));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        return;
    }
    comboOf(list)->setItemText(index, text);
}

PropertyHolder WidgetProperties::item(const PropertyHolder& collection, int index) const
{
    // Only collection holders, with a non-negative index; an index past the end finds nothing and
    // gives an empty holder.
    if (collection.kind != PropertyHolder::Kind::Collection || index < 0)
        return {};
    QObject* found = nullptr;
    // Button group members are found by position in buttons(); status bar panels are found by
    // child name, e.g. index 2 of a bar named sb_main is its direct child label sb_main_panel2.
    if (auto* group = qobject_cast<QButtonGroup*>(collection.object))
        found = group->buttons().value(index);
    else if (auto* bar = qobject_cast<QStatusBar*>(collection.object))
        found = bar->findChild<QLabel*>(bar->objectName() + QStringLiteral("_panel%1").arg(index),
                                        Qt::FindDirectChildrenOnly);
    if (!found)
        return {};
    return {PropertyHolder::Kind::Object, found};
}
