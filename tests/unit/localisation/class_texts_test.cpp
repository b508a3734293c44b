/*
 * Checks how TProps::LoadClass turns class-text resources into component, property and text
 * entries. Each test builds class resources with the lng_builder helpers. The fixture's load adds
 * a two-language header, opens the bytes with TLcf::OpenBytes and calls LoadClass with the chosen
 * language's column and a class chain. It then flattens the entries into Seen values, so whole
 * vectors, in order, can be compared and printed by gtest. The cases cover entry order, base-class
 * order and the own-class flag, absent versus empty texts, how keys are split, and damaged
 * records.
 */
#include "localisation/class_texts.h"

#include "localisation/language_file.h"
#include "lng_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace lng_test;

// One loaded entry as plain values; an empty `text` stands for an entry whose hasText is false,
// which is kept distinct from a present empty string.
struct Seen {
    QString component;
    QString path;
    std::optional<QString> text;
    bool operator==(const Seen&) const = default;
};

// gtest finds this overload by argument-dependent lookup and uses it to print Seen values in
// failure messages; "(none)" marks an absent text.
void PrintTo(const Seen& s, std::ostream* os)
{
    *os << s.component.toStdString() << "-" << s.path.toStdString() << " = "
        << (s.text ? s.text->toStdString() : std::string("(none)"));
}

// Keeps the order of entries(), so comparisons check order as well as content; the text is copied
// only when hasText is set.
std::vector<Seen> seen(const TProps& props)
{
    std::vector<Seen> out;
    for (const TProp& p : props.entries())
        out.push_back({p.component, p.propertyPath, p.hasText ? std::optional<QString>(p.text) : std::nullopt});
    return out;
}

class ClassTexts : public ::testing::Test {
protected:
    // Opens `resources` under a header of English and Russian and loads
    // `chain` for `lcid`.
    std::vector<Seen> load(QMap<QString, QByteArray> resources, const QStringList& chain,
                           std::uint32_t lcid = 1049, bool* ownClass = nullptr)
    {
        // The header has flags 0, count 2 and LCIDs 1033 then 1049, so English reads text column 0
        // and Russian column 1; inserting replaces any LCHEADER resource the caller passed.
        resources.insert(u"LCHEADER"_s, rawHeader("LCHEADER", 0, 2, {1033, 1049}));
        // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
        // returning void, and this helper returns a vector.
        EXPECT_EQ(m_lcf.OpenBytes(writeResourceModule(resources), lcid), 1);
        TProps props(m_lcf);
        // The first name in `chain` is the own class; the result is reported through `ownClass`
        // for the tests that check it.
        const bool found = props.LoadClass(m_lcf.FindLanguage(lcid)->column, chain);
        if (ownClass)
            *ownClass = found;
        return seen(props);
    }

    TLcf m_lcf;
};

// Entries keep the order given here, and each entry's texts list one slot per language column.
LanguageModule::Class cls(const QString& name, QList<LanguageModule::Entry> entries)
{
    return {name, std::move(entries)};
}

TEST_F(ClassTexts, EntriesComeInReverseIndexOrder)
{
    // lngc writes the index in reverse, so index slot 2 holds "a", slot 0 "c".
    const auto frm = cls(u"Tfrm_main"_s, {{"a-Caption", texts({u"A"_s, u"А"_s})},
                                          {"b-Caption", texts({u"B"_s, u"Б"_s})},
                                          {"c-Caption", texts({u"C"_s, u"В"_s})}});
    // The second argument is the number of text columns written per record.
    const QByteArray res = classTextResource(frm, 2);
    // The index starts after the class name, so its offset is 8 plus the name length. Each slot is
    // 8 bytes and begins with a record offset counted from the index start.
    const qint64 index = 8 + 9;  // length word, "Tfrm_main", count word
    const auto keyAt = [&](int k) {
        // A record's first word is the key offset counted from the record, and the second word is
        // the key length in bytes.
        const qint64 record = index + qFromLittleEndian<qint32>(res.constData() + index + 8 * k);
        return res.mid(record + qFromLittleEndian<qint32>(res.constData() + record),
                       qFromLittleEndian<qint32>(res.constData() + record + 4));
    };
    // These asserts pin the reversed layout on disk, so the expectation below proves that the
    // reader restores the source order.
    ASSERT_EQ(keyAt(2), "a-Caption"_ba);
    ASSERT_EQ(keyAt(0), "c-Caption"_ba);

    // The default LCID 1049 selects column 1, so the Russian texts are expected.
    EXPECT_EQ(load({{u"TFRM_MAIN"_s, res}}, {u"Tfrm_main"_s}),
              (std::vector<Seen>{{u"a"_s, u"Caption"_s, u"А"_s},
                                 {u"b"_s, u"Caption"_s, u"Б"_s},
                                 {u"c"_s, u"Caption"_s, u"В"_s}}));
}

TEST_F(ClassTexts, BaseClassesComeFirstAndOnlyTheOwnClassCounts)
{
    const QMap<QString, QByteArray> resources{
        {u"TCOMPONENT"_s, classTextResource(cls(u"TComponent"_s, {{"x-Tag", texts({u"0"_s, u"0"_s})}}), 2)},
        {u"TFORM"_s, classTextResource(cls(u"TForm"_s, {{"frm_main-Caption", texts({u"F"_s, u"Ф"_s})}}), 2)},
        {u"TFRM_MAIN"_s,
         classTextResource(cls(u"Tfrm_main"_s, {{"frm_main-Caption", texts({u"M"_s, u"Г"_s})}}), 2)},
    };
    // The own class comes first and the bases follow; TScrollingWinControl has no resource and
    // adds nothing.
    const QStringList chain = {u"Tfrm_main"_s, u"TForm"_s, u"TScrollingWinControl"_s, u"TComponent"_s};
    bool own = false;
    // Entries come base-most first: TComponent, then TForm, then the own class. The key
    // frm_main-Caption appears twice, and both copies are kept, with the own class's copy last.
    EXPECT_EQ(load(resources, chain, 1049, &own),
              (std::vector<Seen>{{u"x"_s, u"Tag"_s, u"0"_s},
                                 {u"frm_main"_s, u"Caption"_s, u"Ф"_s},
                                 {u"frm_main"_s, u"Caption"_s, u"Г"_s}}));
    EXPECT_TRUE(own);

    // Dropping the own class's resource still yields the two base entries, but LoadClass then
    // reports false.
    QMap<QString, QByteArray> basesOnly = resources;
    basesOnly.remove(u"TFRM_MAIN"_s);
    EXPECT_EQ(load(basesOnly, chain, 1049, &own).size(), 2u);  // the bases are still read
    EXPECT_FALSE(own);
}

TEST_F(ClassTexts, NegativeLengthIsNoTextAndZeroIsAnEmptyText)
{
    // An absent text (nullopt) and an empty string are each written in a different column, so one
    // load per language sees both kinds.
    const auto frm = cls(u"Tfrm_main"_s, {{"edt_ads-Text", texts({std::nullopt, u""_s})},
                                          {"btn_stop-Caption", texts({u"Stop"_s, std::nullopt})}});
    const std::vector<Seen> russian = load({{u"TFRM_MAIN"_s, classTextResource(frm, 2)}}, {u"Tfrm_main"_s});
    EXPECT_EQ(russian, (std::vector<Seen>{{u"edt_ads"_s, u"Text"_s, u""_s},
                                          {u"btn_stop"_s, u"Caption"_s, std::nullopt}}));
    const std::vector<Seen> english =
        load({{u"TFRM_MAIN"_s, classTextResource(frm, 2)}}, {u"Tfrm_main"_s}, 1033);
    EXPECT_EQ(english, (std::vector<Seen>{{u"edt_ads"_s, u"Text"_s, std::nullopt},
                                          {u"btn_stop"_s, u"Caption"_s, u"Stop"_s}}));
}

TEST_F(ClassTexts, KeysSplitAtTheDashes)
{
    // Keys split at their dashes: text before the first dash is the component, text up to the next
    // dash is the property path, and the rest ("-note") is dropped. A key with no dash becomes a
    // component with an empty path, and a leading dash gives an empty component.
    const auto frm = cls(u"Tfrm_main"_s, {{"advbar-Panels<1>.Text-note", texts({u"1"_s, u"1"_s})},
                                          {"lonely", texts({u"2"_s, u"2"_s})},
                                          {"-Caption", texts({u"3"_s, u"3"_s})}});
    EXPECT_EQ(load({{u"TFRM_MAIN"_s, classTextResource(frm, 2)}}, {u"Tfrm_main"_s}),
              (std::vector<Seen>{{u"advbar"_s, u"Panels<1>.Text"_s, u"1"_s},
                                 {u"lonely"_s, u""_s, u"2"_s},
                                 {u""_s, u"Caption"_s, u"3"_s}}));
}

// One damaged part of a class resource at a time: the damaged item is absent,
// the rest of the class is read.
TEST_F(ClassTexts, DamagedRecordsCountAsAbsent)
{
    // A one-letter class name keeps the offsets small: the name's length word sits at 0, the entry
    // count at 5 and the index at 9.
    const auto frm = cls(u"T"_s, {{"a-Caption", texts({u"A"_s, u"Аа"_s})}, {"b-Caption", texts({u"B"_s, u"Б"_s})}});
    const QByteArray good = classTextResource(frm, 2);
    const qsizetype index = 8 + 1;
    // Slot 0 holds b's record and slot 1 holds a's record, because the index is reversed. Within a
    // record, column c's text offset sits at 8 + 8c and its length at 12 + 8c, so +16 and +20
    // address the Russian text.
    const qsizetype recordB = index + qFromLittleEndian<qint32>(good.constData() + index);  // slot 0
    const qsizetype recordA = index + qFromLittleEndian<qint32>(good.constData() + index + 8);

    struct Damage {
        const char* what;
        std::function<void(QByteArray&)> patch;
        std::vector<Seen> expected;
    };
    const Seen a{u"a"_s, u"Caption"_s, u"Аа"_s};
    const Seen b{u"b"_s, u"Caption"_s, u"Б"_s};
    // Lengths count bytes of UTF-16. The value 3 keeps one whole character of "Аа" and drops the
    // stray byte. A's Russian text is the last bytes of the resource, so chopping one byte leaves
    // it incomplete. Patching the leading name length or a negative count leaves nothing readable.
    const Damage cases[] = {
        {"record offset outside", [&](QByteArray& r) { putU32(r, index, 0x7ffffff0u); }, {a}},
        {"record offset negative", [&](QByteArray& r) { putU32(r, index, 0xfffffff0u); }, {a}},
        {"key outside", [&](QByteArray& r) { putU32(r, recordB + 4, 5000); }, {a}},
        {"text outside", [&](QByteArray& r) { putU32(r, recordA + 16, 0x7fffffffu); },
         {{u"a"_s, u"Caption"_s, std::nullopt}, b}},
        {"text longer than the resource", [&](QByteArray& r) { putU32(r, recordA + 20, 5000); },
         {{u"a"_s, u"Caption"_s, std::nullopt}, b}},
        {"odd length drops the last byte", [&](QByteArray& r) { putU32(r, recordA + 20, 3); },
         {{u"a"_s, u"Caption"_s, u"А"_s}, b}},
        {"count far beyond the index", [&](QByteArray& r) { putU32(r, 5, 0x7fffffffu); }, {a, b}},
        {"count negative", [&](QByteArray& r) { putU32(r, 5, 0x80000000u); }, {}},
        {"skipped text longer than the resource", [&](QByteArray& r) { putU32(r, 0, 0x7ffffff0u); }, {}},
        {"skipped text of negative length", [&](QByteArray& r) { putU32(r, 0, 0xfffffffcu); }, {}},
        {"cut inside the last text", [&](QByteArray& r) { r.chop(1); },
         {{u"a"_s, u"Caption"_s, std::nullopt}, b}},
    };
    for (const Damage& d : cases) {
        QByteArray res = good;
        d.patch(res);
        bool own = false;
        EXPECT_EQ(load({{u"T"_s, res}}, {u"T"_s}, 1049, &own), d.expected) << d.what;
        // Damage inside the resource never changes the result of finding the class.
        EXPECT_TRUE(own) << d.what;
    }
}

TEST_F(ClassTexts, ColumnBeyondTheRecordHasNoText)
{
    // Records carry a single column, so the Russian column 1 lies past the end of each record.
    const auto frm = cls(u"T"_s, {{"a-Caption", texts({u"A"_s})}});  // one language only
    // The entry is still listed, but it has no text.
    const std::vector<Seen> russian = load({{u"T"_s, classTextResource(frm, 1)}}, {u"T"_s});
    EXPECT_EQ(russian, (std::vector<Seen>{{u"a"_s, u"Caption"_s, std::nullopt}}));
}

}  // namespace
