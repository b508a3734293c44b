#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

class QObject;
class QWidget;

// What a property path of a language file walks through: a component of the
// window or an object one of its properties holds (an edit's label, a button of
// a button group, a panel of the status bar), a string list (a memo's lines, a
// combo box's items) or a collection (a button group's buttons, a status bar's
// panels). A list or collection is named by the control that holds it.
struct PropertyHolder {
    enum class Kind { Absent, Object, StringList, Collection };
    Kind kind = Kind::Absent;
    QObject* object = nullptr;
};

// One property of a holder. Qt's texts are all UTF-16, so a text property takes
// a language's text as it stands.
struct PropertyInfo {
    enum class Kind { Text, Object, Other };
    Kind kind = Kind::Other;
    bool writable = false;
    std::function<QString()> read;               // Text
    std::function<void(const QString&)> write;   // Text, when writable
    PropertyHolder value;                        // Object
};

// The window's controls with the properties a language file names (Caption,
// Text, Hint, Items, Lines, Panels, EditLabel) laid over Qt's own, which are
// found as well. Names of components and of properties are compared without
// regard to case. One adapter for every kind of control: the names map onto
// each Qt class's own accessors.
class WidgetProperties final {
public:
    explicit WidgetProperties(QWidget* window) : m_window(window) {}

    // The window itself when `name` is its own name, else the object of that
    // name anywhere below it; null when there is none.
    QObject* findComponent(QStringView name) const;

    std::optional<PropertyInfo> findProperty(const PropertyHolder& holder, QStringView name) const;

    // A string list's lines: nothing outside 0 .. lineCount() - 1.
    int lineCount(const PropertyHolder& list) const;
    QString line(const PropertyHolder& list, int index) const;
    void setLine(const PropertyHolder& list, int index, const QString& text) const;

    // Item `index` of a collection; Absent outside it.
    PropertyHolder item(const PropertyHolder& collection, int index) const;

private:
    std::optional<PropertyInfo> namedProperty(QObject* object, QStringView name) const;
    std::optional<PropertyInfo> qtProperty(QObject* object, QStringView name) const;

    QWidget* m_window;
};
