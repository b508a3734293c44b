#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TLcf;

// One window text of a language file: which property of which component it is
// for, and the chosen language's text. A language without a text for the entry
// (negative length) leaves the property alone; an empty text empties it.
struct TProp {
    QString component;
    QString propertyPath;
    QString text;
    bool hasText = false;
};

// The window texts of one language for one window, in the order they are to be
// applied: the most basic class's entries first, the window's own class's last
// (so that a later entry for the same property wins), and within one class in
// the reverse of its index order.
class TProps final {
public:
    explicit TProps(const TLcf& lcf) : m_lcf(lcf) {}

    // Appends the entries of `classChain` for language column `column`.
    // classChain[0] is the window's own class, the rest its base classes from the
    // nearest to the most basic; each class's texts sit in the resource named by
    // its name in upper case. True when the window's own class has a resource
    // (also when it holds no entry).
    bool LoadClass(int column, const QStringList& classChain);

    const std::vector<TProp>& entries() const { return m_entries; }

private:
    bool loadOneClass(int column, const QString& className);

    const TLcf& m_lcf;
    std::vector<TProp> m_entries;
};
