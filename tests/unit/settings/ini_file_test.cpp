#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

struct Read {
    const char* section;
    const char* key;
    std::optional<QByteArray> value;
};

struct ReadCase {
    const char* name;
    QByteArray text;
    std::vector<Read> reads;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, Values)
{
    const IniFile ini(GetParam().text);
    for (const Read& r : GetParam().reads)
        EXPECT_EQ(ini.value(r.section, r.key), r.value) << "[" << r.section << "] " << r.key;
}

INSTANTIATE_TEST_SUITE_P(
    Ini, IniRead,
    ::testing::Values(
        ReadCase{"names_ignore_ascii_case_only",
                 "[MaIn]\nKey=1\n[ÄB]\nx=2\n"_ba,
                 {{"main", "KEY", "1"}, {"ÄB", "X", "2"}, {"äb", "x", std::nullopt}}},
        ReadCase{"blanks_trimmed_inner_kept", " [ s ] \n \t k  = a  b \t\r\n"_ba, {{"s", "k", "a  b"}}},
        ReadCase{"first_of_duplicates", "[s]\nk=1\nk=2\n[S]\nk=3\nj=4\n"_ba,
                 {{"s", "k", "1"}, {"s", "j", std::nullopt}}},
        ReadCase{"empty_value_and_equals_in_value", "[s]\nk=\nj==a=b\n"_ba, {{"s", "k", ""}, {"s", "j", "=a=b"}}},
        ReadCase{"comments_and_lines_without_equals", "[s]\n;k=1\n  #j=2\nk\n[t\nj=3\n"_ba,
                 {{"s", "k", std::nullopt}, {"s", "j", "3"}, {"s", "[t", std::nullopt}}},
        ReadCase{"header_ends_at_first_bracket", "[a]b]\nk=1\n[c] ; note\nk=2\n"_ba,
                 {{"a", "k", "1"}, {"c", "k", "2"}}},
        ReadCase{"keys_before_any_section_belong_to_none", "k=1\n[s]\n"_ba,
                 {{"", "k", std::nullopt}, {"s", "k", std::nullopt}}},
        ReadCase{"nul_and_invalid_utf8_are_plain_bytes", "[s]\nk=a\0b\xff\n"_ba, {{"s", "k", "a\0b\xff"_ba}}},
        ReadCase{"last_line_without_break_and_lone_cr", "[s]\nj=a\rb\nk=1\r"_ba, {{"s", "j", "a\rb"}, {"s", "k", "1"}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct Set {
    const char* section;
    const char* key;
    QByteArray value;
};
struct Remove {
    const char* section;
    const char* key;
};
using Edit = std::variant<Set, Remove>;

struct EditCase {
    const char* name;
    QByteArray before;
    std::vector<Edit> edits;
    QByteArray after;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(IniEdit, GivesText)
{
    IniFile ini(GetParam().before);
    for (const Edit& e : GetParam().edits) {
        if (const Set* set = std::get_if<Set>(&e))
            ini.setValue(set->section, set->key, set->value);
        else {
            const QByteArray key = std::get<Remove>(e).key;
            ini.removeKeys(std::get<Remove>(e).section, [&](QByteArrayView name) { return name == key; });
        }
    }
    EXPECT_EQ(ini.text(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Ini, IniEdit,
    ::testing::Values(
        EditCase{"nothing_changed_is_byte_for_byte", "x\r\n[s]\n  k = 1 \n\0\xfe;c"_ba, {},
                 "x\r\n[s]\n  k = 1 \n\0\xfe;c"_ba},
        EditCase{"empty_file_gets_section_and_key", "", {Set{"S", "k", "v"}}, "[S]\nk=v\n"},
        EditCase{"replace_in_place_keeps_spelling_and_break", "[s]\r\n  KEY =  old  \r\nk2=x\r\n",
                 {Set{"S", "key", "new"}}, "[s]\r\nKEY=new\r\nk2=x\r\n"},
        EditCase{"first_duplicate_is_replaced", "[s]\nk=1\n[S]\nk=2\n", {Set{"s", "k", "9"}}, "[s]\nk=9\n[S]\nk=2\n"},
        EditCase{"new_key_after_last_key_before_blank_and_comments",
                 "[a]\nk=1\n; about b\n\n[b]\nj=2\n", {Set{"a", "n", "3"}}, "[a]\nk=1\nn=3\n; about b\n\n[b]\nj=2\n"},
        EditCase{"new_key_in_section_without_keys_follows_header", "[a]\n; note\n[b]\n", {Set{"a", "n", "1"}},
                 "[a]\nn=1\n; note\n[b]\n"},
        EditCase{"new_section_after_blank_line_with_files_break", "[a]\r\nk=1", {Set{"b", "j", "2"}},
                 "[a]\r\nk=1\r\n\r\n[b]\r\nj=2\r\n"},
        EditCase{"new_section_after_existing_blank_line", "k=1\n\n", {Set{"b", "j", "2"}}, "k=1\n\n[b]\nj=2\n"},
        EditCase{"key_added_to_last_line_without_break", "[a]", {Set{"a", "k", "1"}}, "[a]\nk=1\n"},
        EditCase{"line_break_in_value_ends_it", "", {Set{"a", "k", "one\ntwo"}, Set{"a", "j", "x\ry"}},
                 "[a]\nk=one\nj=x\n"},
        EditCase{"remove_every_line_of_a_key_in_first_section_only", "[s]\nk=1\nj=2\nk=3\n[s]\nk=4\n",
                 {Remove{"s", "k"}}, "[s]\nj=2\n[s]\nk=4\n"},
        EditCase{"unclosed_header_is_not_a_section", "[a\nk=1\n", {Set{"a", "k", "2"}}, "[a\nk=1\n\n[a]\nk=2\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(IniFile, MegabyteLineAndHundredThousandLinesInOnePass)
{
    QByteArray text = "[big]\nv=" + QByteArray(1 << 20, 'x') + "\n";
    for (int i = 0; i < 100000; ++i)
        text += QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    IniFile ini(text);
    EXPECT_EQ(ini.value("big", "v")->size(), 1 << 20);
    EXPECT_EQ(ini.value("big", "99999"), "99999");
    EXPECT_EQ(ini.entries("big").size(), 100001);

    for (int i = 0; i < 30; ++i)
        ini.setValue("big", QByteArray("added " + QByteArray::number(i)), "v");
    ini.removeKeys("big", [](QByteArrayView name) { return name.size() == 5; });  // 10000 .. 99999
    // New keys went after the last key line then present; the removal took
    // 10000 .. 99999 from before them.
    QByteArray expected = text.left(text.indexOf("10000=10000\n"));
    for (int i = 0; i < 30; ++i)
        expected += "added " + QByteArray::number(i) + "=v\n";
    const QByteArray out = ini.text();
    EXPECT_TRUE(out == expected);
    EXPECT_EQ(IniFile(out).entries("big").size(), 10001 + 30);
}

}  // namespace
