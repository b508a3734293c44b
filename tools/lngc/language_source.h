#pragma once

#include "language_module.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// A readable language source: UTF-8 text, one language per file.
//
//   # comment
//   lcid = 1049
//   codepage = 1251            (only read for a header with code pages)
//   [class Tfrm_main]
//   btn_download-Caption = Скачать
//   lblFileName-Caption = "Имя файла   ["
//   [strings]
//   65012 = Отмена
//
// A value is trimmed; in double quotes it keeps its blanks and takes the
// escapes \n \t \" \\ ("" is an empty text, which empties a property). Entries
// of a class are applied in the order they are written.
struct LanguageSource {
    struct Entry {
        QByteArray key;
        QString text;
    };
    struct Class {
        QString name;
        QList<Entry> entries;
    };

    std::uint32_t lcid = 0;
    std::optional<std::uint32_t> codePage;
    QList<Class> classes;
    QMap<std::uint16_t, QString> strings;
};

struct SourceError {
    int line = 0;  // 1-based; 0 for the file as a whole
    QString message;
};

// The source, or the first error in it.
std::optional<LanguageSource> parseLanguageSource(const QByteArray& utf8, SourceError& error);

// The languages in the given order; an entry or string text that a language
// lacks gets no text for it. Fails (with a message) on a repeated LCID, or on a
// missing code page when `codePagesInHeader` is asked for.
std::optional<LanguageModule> mergeLanguageSources(const QList<LanguageSource>& sources, bool codePagesInHeader,
                                                   QString& error);
