#include "settings/setting_values.h"

#include <limits>

namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

}  // namespace

std::optional<std::int64_t> parseIntegerValue(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        i += 1;
    } else if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;

    // The magnitude may reach 2^63 so that the lowest 64-bit number still parses.
    constexpr std::uint64_t limit = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + 1;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit >= base)
            return std::nullopt;
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (negative)
        return static_cast<std::int64_t>(0 - magnitude);
    if (magnitude == limit)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

QByteArray limitValueLength(QByteArray value)
{
    if (value.size() <= kMaxValueBytes)
        return value;
    // Step back over continuation bytes (10xxxxxx) to the start of the character
    // the limit falls in, so that no half character is left at the end. A UTF-8
    // character has at most three of them; longer runs are not UTF-8 and are cut
    // at the limit.
    qsizetype cut = kMaxValueBytes;
    while (cut > kMaxValueBytes - 3 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        --cut;
    if ((static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        cut = kMaxValueBytes;
    value.truncate(cut);
    return value;
}
