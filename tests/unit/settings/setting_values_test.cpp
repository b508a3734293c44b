#include "settings/setting_values.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(SettingValues, Integers)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-32768", -32768},
        {"007", 7},
        {"$1", 1},
        {"$ff", 255},
        {"-$10", -16},
        {"0x1", 1},
        {"0XfF", 255},
        {"+0x10", 16},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"$7FFFFFFFFFFFFFFF", std::numeric_limits<std::int64_t>::max()},
        // Not integers.
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},  // "0x" needs one more character to be hexadecimal
        {"0xg", std::nullopt},
        {"$-1", std::nullopt},
        {"yes", std::nullopt},
        {"1.0", std::nullopt},
        {"1 2", std::nullopt},
        {" 1", std::nullopt},  // blanks are trimmed before, never here
        {"12a", std::nullopt},
        {"--1", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"$10000000000000000", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIntegerValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(SettingValues, LengthLimitKeepsWholeCharacters)
{
    const QByteArray a2047(2047, 'a');
    struct Case {
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {a2047, a2047},
        {a2047 + 'b', a2047},
        {QByteArray(2046, 'a') + "ж", QByteArray(2046, 'a')},             // 2-byte character across the limit
        {QByteArray(2045, 'a') + "ж" + "x", QByteArray(2045, 'a') + "ж"},  // ends exactly at the limit
        {QByteArray(2044, 'a') + "😀", QByteArray(2044, 'a')},            // 4-byte character across it
        {QByteArray(3000, '\x80'), QByteArray(2047, '\x80')},              // not UTF-8: cut at the limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(limitValueLength(c.in), c.out) << c.in.size();
}

}  // namespace
