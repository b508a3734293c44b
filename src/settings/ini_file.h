#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// An INI file edited in place, with the rules of the Windows profile functions
// the settings file was designed for:
// - "[name]" opens a section; "name = value" is a key; a line whose first
//   non-blank character is ';' or '#' is a comment; anything else is kept but
//   means nothing.
// - Section and key names match without regard to ASCII case. When a section or
//   a key appears twice, the first one is read and written; later ones are inert.
// - Blanks around names and values are ignored when reading.
// - Writing a key rewrites its line as "name=value" where it stands; a new key
//   goes after the last key of its section, a new section at the end of the file.
// - Every line that is not written stays byte for byte: comments, foreign keys,
//   odd spacing, CR LF endings, NUL bytes, bytes that are not UTF-8.
//
// The file is parsed once; all edits happen in memory and text() gives the
// whole new file. Names and values are bytes (UTF-8 in this program).
class IniFile final {
public:
    IniFile() = default;
    explicit IniFile(const QByteArray& text);

    // The value of the first `key` in the first `section`, blanks trimmed; nothing
    // when either is missing.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    // The key lines of the first `section` in file order (duplicates included):
    // the name as the file spells it and the trimmed value.
    QList<std::pair<QByteArray, QByteArray>> entries(QByteArrayView section) const;

    // Writes one value. A value is one line: from its first line break on,
    // nothing is stored.
    void setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // Removes every key line of the first `section` whose name (as the file
    // spells it) `which` accepts; one pass, however long the section.
    void removeKeys(QByteArrayView section, const std::function<bool(QByteArrayView name)>& which);

    QByteArray text() const;

private:
    enum class Kind { Blank, Comment, Header, Key, Other };

    struct Line {
        QByteArray content;  // without the line break
        QByteArray eol;      // "\n", "\r\n", or empty for a last line without one
        Kind kind = Kind::Other;
        QByteArray name;     // section or key name, ASCII lower case
    };

    // Lines before the first header form a section of their own that no name
    // reaches.
    struct Section {
        bool preamble = false;
        std::vector<Line> lines;  // lines[0] is the header, except in the preamble
    };

    static Line parseLine(QByteArray content, QByteArray eol);
    Section* findSection(QByteArrayView section);
    const Section* findSection(QByteArrayView section) const;
    QByteArray newLineBreak() const;
    void terminateLastLine();

    std::vector<Section> m_sections;
};
