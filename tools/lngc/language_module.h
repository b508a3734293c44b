#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// The contents of a language file, language by language, and the RCDATA
// resources that hold them:
//  - the header "LCHEADER": the text "LCHEADER", flags, the number of languages
//    and their LCIDs; under the name "LCHEADE2" a code page per language follows;
//  - per window class, named by the class in upper case: a length-prefixed text
//    (the class name), the number of entries, an index of entry-record offsets,
//    and the records: (offset, length) pairs, pair 0 the 8-bit key, pair 1 + i
//    the UTF-16LE text of language i, length -1 where it has none;
//  - per toolkit text, named by its identifier in decimal: one (offset, length)
//    pair per language, then the texts.
struct LanguageModule {
    struct Language {
        std::uint32_t lcid = 0;
        std::uint32_t codePage = 0;  // written only under "LCHEADE2"
    };
    // One text per language, in the order of `languages`; nothing where the
    // language has no text.
    using Texts = QList<std::optional<QString>>;
    struct Entry {
        QByteArray key;  // "component-Property.Path"
        Texts texts;
    };
    struct Class {
        QString name;
        QList<Entry> entries;  // in the order they are to be applied
    };

    QList<Language> languages;
    bool codePagesInHeader = false;  // "LCHEADE2"
    // Header flag bit 0: string texts start one pair later, pair 0 is left empty.
    bool shiftStringTexts = false;
    QList<Class> classes;
    QMap<std::uint16_t, Texts> strings;
};

QByteArray headerResource(const LanguageModule& module);
// The index is written in the reverse of `entries`, since a reader takes the
// entries from the last index slot to the first.
QByteArray classTextResource(const LanguageModule::Class& cls, qsizetype languageCount);
QByteArray stringTextResource(const LanguageModule::Texts& texts, bool shift);

// Every resource of the module, by name.
QMap<QString, QByteArray> moduleResources(const LanguageModule& module);
// The language file itself: a resource-only PE module.
QByteArray buildLanguageFile(const LanguageModule& module);
