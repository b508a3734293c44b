#pragma once

#include "localisation/pe_module.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Where a language's texts sit in a language file.
struct LanguagePosition {
    int column = 0;          // pair 1 + column of an entry record holds its window text
    int stringPosition = 0;  // pair of a string-text resource (column, or column + 1)
    std::uint32_t codePage = 0;
};

// "languages.lng", open with one of its languages chosen. The file is a PE
// module holding RCDATA resources: a header "LCHEADER" (or "LCHEADE2", which
// adds a code page per language) listing the languages by LCID, one class-text
// resource per window class and one string-text resource per toolkit text.
//
// At most one TLcf is current: constructing one makes it current, destroying the
// current one leaves none.
class TLcf final {
public:
    // Called once per language of the file, in header order, before the chosen
    // language is looked up; returning false stops the enumeration.
    using Enumerator = std::function<bool(std::uint32_t lcid, QObject* userData)>;

    enum OpenResult : int { OpenFailed = -1, LanguageMissing = 0, LanguageChosen = 1 };

    TLcf();
    ~TLcf();
    TLcf(const TLcf&) = delete;
    TLcf& operator=(const TLcf&) = delete;

    static TLcf* current();

    // -1: not a readable module, no valid header; 0: valid header without
    // `lcid`; 1: `lcid` is now the chosen language.
    int Open(const QString& file, std::uint32_t lcid, const Enumerator& enumerate = {},
             QObject* userData = nullptr);
    // The same over a file's bytes already in memory.
    int OpenBytes(QByteArray bytes, std::uint32_t lcid, const Enumerator& enumerate = {},
                  QObject* userData = nullptr);

    // The first language of the header with this LCID; nothing without a header
    // or when the file lacks it.
    std::optional<LanguagePosition> FindLanguage(std::uint32_t lcid) const;

    // The chosen language's text of the toolkit text `id`. Nothing when the file
    // has no such resource, the language has no text in it (negative length) or
    // its text lies outside the resource: the caller then keeps the built-in text.
    std::optional<QString> LoadResText(std::uint16_t id) const;

    // The RCDATA resource of that name (class texts), for TProps.
    std::optional<QByteArray> resource(QStringView name) const;

    // The languages of the header, in order (empty without a valid header).
    QList<std::uint32_t> languages() const;
    std::optional<std::uint32_t> chosenLcid() const { return m_chosenLcid; }
    // True under "LCHEADE2": code pages come from the header's table.
    bool codePagesFromTable() const { return m_codePagesFromTable; }
    QObject* userData() const { return m_userData; }

private:
    int count() const;
    void close();

    std::optional<PeModule> m_module;
    QByteArray m_header;  // empty while there is no valid header
    bool m_codePagesFromTable = false;
    std::optional<std::uint32_t> m_chosenLcid;
    LanguagePosition m_chosen;
    QObject* m_userData = nullptr;
};
