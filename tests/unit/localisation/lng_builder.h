#pragma once

// Language files for the tests, composed with lngc's own library, and the
// places in a written module that hostile-input tests patch.

#include "language_module.h"
#include "pe_writer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace lng_test {

using Texts = LanguageModule::Texts;

inline LanguageModule moduleFor(std::initializer_list<std::uint32_t> lcids)
{
    LanguageModule module;
    for (std::uint32_t lcid : lcids)
        module.languages.append({lcid, 0});
    return module;
}

inline Texts texts(std::initializer_list<std::optional<QString>> list)
{
    return Texts(list);
}

// The raw header resource, for headers lngc would never write.
inline QByteArray rawHeader(QByteArrayView magic, std::uint32_t flags, std::int32_t count,
                            const QList<std::uint32_t>& words)
{
    QByteArray header(magic.data(), magic.size());
    char b[4];
    qToLittleEndian(flags, b);
    header.append(b, 4);
    qToLittleEndian(count, b);
    header.append(b, 4);
    for (std::uint32_t w : words) {
        qToLittleEndian(w, b);
        header.append(b, 4);
    }
    return header;
}

inline void putU32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}

inline void putU16(QByteArray& bytes, qsizetype at, std::uint16_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Where writeResourceModule puts things in a module of ONE resource named
// "LCHEADER": headers, then the section at file offset 0x200 (RVA 0x1000)
// holding the root directory, the RCDATA directory at 24, the language
// directory at 48, the data entry at 72, the name at 88 and the data at 112.
namespace one {
constexpr qsizetype kPeOffset = 0x80;
constexpr qsizetype kSectionCount = kPeOffset + 4 + 2;
constexpr qsizetype kResourceRva = kPeOffset + 24 + 96 + 16;
constexpr qsizetype kSectionHeader = kPeOffset + 24 + 0xe0;
constexpr qsizetype kSectionRawPointer = kSectionHeader + 20;
constexpr qsizetype kSection = 0x200;
constexpr qsizetype kRootTarget = kSection + 20;
constexpr qsizetype kTypeCounts = kSection + 24 + 12;
constexpr qsizetype kTypeEntryName = kSection + 24 + 16;
constexpr qsizetype kTypeEntryTarget = kTypeEntryName + 4;
constexpr qsizetype kLanguageEntryTarget = kSection + 48 + 16 + 4;
constexpr qsizetype kDataRva = kSection + 72;
constexpr qsizetype kDataSize = kSection + 72 + 4;
constexpr qsizetype kNameLength = kSection + 88;
}  // namespace one

}  // namespace lng_test
