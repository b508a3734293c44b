#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// Bounds-checked little-endian reads. Every offset and length in a language file
// comes from outside, so each read checks its range first; positions are 64-bit
// so that a 32-bit offset plus a 32-bit length cannot wrap.
namespace le {

inline bool fits(QByteArrayView bytes, std::int64_t offset, std::int64_t length)
{
    return offset >= 0 && length >= 0 && offset <= bytes.size() && length <= bytes.size() - offset;
}

inline std::optional<std::uint16_t> u16(QByteArrayView bytes, std::int64_t offset)
{
    if (!fits(bytes, offset, 2))
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::optional<std::uint32_t> u32(QByteArrayView bytes, std::int64_t offset)
{
    if (!fits(bytes, offset, 4))
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::optional<std::int32_t> i32(QByteArrayView bytes, std::int64_t offset)
{
    const std::optional<std::uint32_t> value = u32(bytes, offset);
    if (!value)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// `byteLength` bytes of UTF-16LE at `offset`; an odd last byte is dropped. Units
// are copied as they stand (a lone surrogate stays), the caller has checked the
// range.
inline QString utf16(QByteArrayView bytes, std::int64_t offset, std::int64_t byteLength)
{
    const qsizetype units = static_cast<qsizetype>(byteLength / 2);
    QString text(units, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
    return text;
}

}  // namespace le
