#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// How a value of kovinta.ini turns into a number: decimal with an optional sign,
// or hexadecimal after "$" or after "0x"/"0X" when at least one character
// follows. Anything else, and a value that does not fit 64 bits, is not a number.
std::optional<std::int64_t> parseIntegerValue(QByteArrayView text);

// A value is read up to this many bytes, like the fixed buffer the settings were
// always read through.
inline constexpr qsizetype kMaxValueBytes = 2047;

// `value` cut to kMaxValueBytes, never inside a UTF-8 sequence.
QByteArray limitValueLength(QByteArray value);
