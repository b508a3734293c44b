#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The key of a window text, "component-Property.Path", and its property path
// split into parts. A part is a property name with an optional index:
// "Items(2)" is line 2 of a string list, "Panels<1>" item 1 of a collection.

struct EntryKey {
    QString component;     // before the first '-'
    QString propertyPath;  // after it, up to a second '-' or the end
};
EntryKey splitEntryKey(QStringView key);

struct PathPart {
    enum class Index { None, Line, Item };
    QString name;
    Index kind = Index::None;
    // The index; false when the text in the brackets is not a decimal integer,
    // which makes the entry unusable once this part is reached.
    bool indexValid = true;
    int index = 0;
};

// Splits at every '.'. A part that holds '<' is a collection item even when it
// also holds '('; the number runs from the bracket to its closing bracket or,
// without one, to the end of the part.
QList<PathPart> splitPropertyPath(QStringView path);
