/*
 * Exercises TLcf, the reader of language modules. It opens a module from bytes or from disk and
 * validates its header, returning -1 when the module is unusable, 0 when the requested LCID is
 * missing and 1 when it is chosen. Opening also offers each LCID to an optional callback. The
 * tests then check code pages, duplicate LCIDs, the flag that shifts string texts, string lookup
 * with its fallbacks, and the current-instance pointer. Hand-made headers come from rawHeader, and
 * whole files from writeResourceModule or buildLanguageFile.
 */
#include "localisation/language_file.h"

#include "lng_builder.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace lng_test;

// A module whose only resource is the header, stored under the given resource name.
QByteArray moduleWithHeader(const QString& name, const QByteArray& header)
{
    return writeResourceModule({{name, header}});
}

struct OpenCase {
    const char* what;
    QByteArray file;
    int expected;
};

TEST(LanguageFile, OpenResults)
{
    const QList<std::uint32_t> two = {1033, 1049};
    // A header is 16 bytes of magic, flags and count, followed by the LCIDs. LCHEADE2 also needs
    // one code page per LCID after them, and still begins with "LCHEADER". A zero or negative
    // count reads as no languages, giving 0 rather than -1.
    const OpenCase cases[] = {
        {"not a module", "LCHEADER"_ba, -1},
        {"no header resource", writeResourceModule({{u"TFRM_MAIN"_s, QByteArray(16, '\0')}}), -1},
        {"header under 16 bytes", moduleWithHeader(u"LCHEADER"_s, "LCHEADER\0\0\0\0\0\0\0"_ba), -1},
        {"header not starting LCHEADER", moduleWithHeader(u"LCHEADER"_s, rawHeader("LCHEADEX", 0, 2, two)), -1},
        {"LCHEADE2 that starts LCHEADE2", moduleWithHeader(u"LCHEADE2"_s, rawHeader("LCHEADE2", 0, 2, two)), -1},
        {"LCID list longer than the header", moduleWithHeader(u"LCHEADER"_s, rawHeader("LCHEADER", 0, 3, two)), -1},
        {"LCHEADE2 without its code-page table",
         moduleWithHeader(u"LCHEADE2"_s, rawHeader("LCHEADER", 0, 2, {1033, 1049, 1252})), -1},
        {"no languages", moduleWithHeader(u"LCHEADER"_s, rawHeader("LCHEADER", 0, 0, {})), 0},
        {"negative count", moduleWithHeader(u"LCHEADER"_s, rawHeader("LCHEADER", 0, -5, two)), 0},
        {"language missing", moduleWithHeader(u"LCHEADER"_s, rawHeader("LCHEADER", 0, 1, {1033})), 0},
        {"language present", moduleWithHeader(u"LCHEADER"_s, rawHeader("LCHEADER", 0, 2, two)), 1},
        {"LCHEADE2 with its table", moduleWithHeader(u"LCHEADE2"_s, rawHeader("LCHEADER", 0, 2, {1033, 1049, 1, 2})),
         1},
    };
    for (const OpenCase& c : cases) {
        TLcf lcf;
        EXPECT_EQ(lcf.OpenBytes(c.file, 1049), c.expected) << c.what;
        // A language is recorded as chosen only when Open returns 1.
        EXPECT_EQ(lcf.chosenLcid().has_value(), c.expected == 1) << c.what;
    }
}

TEST(LanguageFile, OpensFromDiskOnlyRegularFiles)
{
    const QString dir = test_env::freshDir(u"lng"_s);
    const QString path = dir + u"/languages.lng"_s;
    test_env::writeFile(path, buildLanguageFile(moduleFor({1033, 1049})));

    TLcf lcf;
    EXPECT_EQ(lcf.Open(path, 1049), 1);
    EXPECT_EQ(lcf.Open(dir + u"/missing.lng"_s, 1049), -1);
    // A directory is rejected like a missing file.
    EXPECT_EQ(lcf.Open(dir, 1049), -1);
    // The earlier successful Open no longer counts: the failed opens left no language chosen.
    EXPECT_FALSE(lcf.chosenLcid());
}

TEST(LanguageFile, EnumeratesInHeaderOrderBeforeTheLookupAndStopsOnFalse)
{
    const QByteArray file = buildLanguageFile(moduleFor({1049, 1033, 1058}));
    QObject owner;

    TLcf lcf;
    QList<std::uint32_t> seen;
    QObject* passed = nullptr;
    // The callback gets each LCID with the user-data pointer passed last. The list is offered in
    // header order, not sorted.
    const int result = lcf.OpenBytes(file, 1031, [&](std::uint32_t lcid, QObject* data) {
        seen.append(lcid);
        passed = data;
        return true;
    }, &owner);
    EXPECT_EQ(result, 0);  // the list is given also when the language is missing
    EXPECT_EQ(seen, QList<std::uint32_t>({1049, 1033, 1058}));
    EXPECT_EQ(passed, &owner);
    EXPECT_EQ(lcf.userData(), &owner);

    seen.clear();
    // Returning false at 1033 stops the listing before 1058, yet 1058 is still chosen, so stopping
    // early does not affect the lookup.
    EXPECT_EQ(lcf.OpenBytes(file, 1058, [&](std::uint32_t lcid, QObject*) {
        seen.append(lcid);
        return lcid != 1033;
    }), 1);
    EXPECT_EQ(seen, QList<std::uint32_t>({1049, 1033}));
}

TEST(LanguageFile, CodePagesFromTheTableOfLcidsOrFromTheHeader)
{
    TLcf lcf;
    // Without a code-page table, code pages come from a built-in map: 1049 gives 1251, 1033 gives
    // 1252, and 0x7f7f gives 0.
    ASSERT_EQ(lcf.OpenBytes(buildLanguageFile(moduleFor({1033, 1049, 0x7f7f})), 1049), 1);
    EXPECT_FALSE(lcf.codePagesFromTable());
    EXPECT_EQ(lcf.FindLanguage(1049)->codePage, 1251u);
    EXPECT_EQ(lcf.FindLanguage(1033)->codePage, 1252u);
    EXPECT_EQ(lcf.FindLanguage(0x7f7f)->codePage, 0u);  // unknown to the table

    LanguageModule withTable = moduleFor({1033, 1049});
    // With code pages in the header, the header's values (437, 866) replace the built-in ones.
    withTable.codePagesInHeader = true;
    withTable.languages[0].codePage = 437;
    withTable.languages[1].codePage = 866;
    ASSERT_EQ(lcf.OpenBytes(buildLanguageFile(withTable), 1049), 1);
    EXPECT_TRUE(lcf.codePagesFromTable());
    EXPECT_EQ(lcf.FindLanguage(1033)->codePage, 437u);
    EXPECT_EQ(lcf.FindLanguage(1049)->codePage, 866u);

    // With both headers present "LCHEADER" is the one read.
    const QByteArray both = writeResourceModule({{u"LCHEADER"_s, rawHeader("LCHEADER", 0, 1, {1049})},
                                                 {u"LCHEADE2"_s, rawHeader("LCHEADER", 0, 1, {1049, 866})}});
    ASSERT_EQ(lcf.OpenBytes(both, 1049), 1);
    EXPECT_FALSE(lcf.codePagesFromTable());
    EXPECT_EQ(lcf.FindLanguage(1049)->codePage, 1251u);
}

TEST(LanguageFile, TheFirstOfTwoEqualLcidsIsFound)
{
    // 1049 is listed twice, in columns 0 and 2.
    LanguageModule module = moduleFor({1049, 1033, 1049});
    module.strings.insert(65012, texts({u"first"_s, u"english"_s, u"second"_s}));
    TLcf lcf;
    ASSERT_EQ(lcf.OpenBytes(buildLanguageFile(module), 1049), 1);
    EXPECT_EQ(lcf.FindLanguage(1049)->column, 0);
    // Strings use the first column's text, so "second" is never read.
    EXPECT_EQ(lcf.LoadResText(65012), u"first"_s);
    EXPECT_EQ(lcf.FindLanguage(1033)->column, 1);
}

// Flag bit 0 moves string texts one pair on; window texts keep their columns.
TEST(LanguageFile, FlagBitShiftsStringTextsOnly)
{
    // A string resource is a list of 8-byte (offset, length) pairs, one pair per position.
    const QByteArray strings = stringTextResource(texts({u"pair 0"_s, u"pair 1"_s, u"pair 2"_s}), false);
    LanguageModule::Class cls{u"Tfrm_main"_s, {{"btn_stop-Caption", texts({u"english"_s, u"russian"_s})}}};
    // Only bit 0 counts: 0xfffffffe sets every other bit and still shifts nothing.
    for (const std::uint32_t flags : {0u, 1u, 0xfffffffeu, 0xffffffffu}) {
        const QByteArray file =
            writeResourceModule({{u"LCHEADER"_s, rawHeader("LCHEADER", flags, 2, {1033, 1049})},
                                 {u"65012"_s, strings},
                                 {u"TFRM_MAIN"_s, classTextResource(cls, 2)}});
        const bool shifted = flags & 1;
        TLcf lcf;
        ASSERT_EQ(lcf.OpenBytes(file, 1033), 1);
        const LanguagePosition english = *lcf.FindLanguage(1033);
        EXPECT_EQ(english.column, 0);
        // The column for class texts stays 0, and only the string position moves one pair on.
        EXPECT_EQ(english.stringPosition, shifted ? 1 : 0);
        EXPECT_EQ(lcf.LoadResText(65012), shifted ? u"pair 1"_s : u"pair 0"_s) << flags;

        ASSERT_EQ(lcf.OpenBytes(file, 1049), 1);
        // Russian, in column 1, reads pair 2 when shifted.
        EXPECT_EQ(lcf.LoadResText(65012), shifted ? u"pair 2"_s : u"pair 1"_s) << flags;
    }
}

TEST(LanguageFile, StringTextsFallBackWhenAbsentOrOutside)
{
    LanguageModule module = moduleFor({1033, 1049});
    module.strings.insert(65000, texts({u"OK"_s, u"Хорошо"_s}));
    module.strings.insert(65012, texts({std::nullopt, u""_s}));
    QMap<QString, QByteArray> resources = moduleResources(module);
    QByteArray outside = stringTextResource(texts({u"abc"_s, u"def"_s}), false);
    // The Russian pair's offset points past the resource, so only the English text stays readable.
    putU32(outside, 8, 0x7ffffff0u);  // the Russian offset
    resources.insert(u"65001"_s, outside);
    QByteArray tooLong = stringTextResource(texts({u"abc"_s, u"def"_s}), false);
    putU32(tooLong, 12, 400);  // the Russian length
    resources.insert(u"65002"_s, tooLong);
    // Four bytes cannot hold the pair that Russian needs.
    resources.insert(u"65003"_s, "\x10\0\0\0"_ba);  // half a pair
    const QByteArray file = writeResourceModule(resources);

    TLcf lcf;
    ASSERT_EQ(lcf.OpenBytes(file, 1049), 1);
    EXPECT_EQ(lcf.LoadResText(65000), u"Хорошо"_s);
    EXPECT_EQ(lcf.LoadResText(65012), u""_s);  // present and empty
    EXPECT_FALSE(lcf.LoadResText(65001));
    EXPECT_FALSE(lcf.LoadResText(65002));
    EXPECT_FALSE(lcf.LoadResText(65003));
    EXPECT_FALSE(lcf.LoadResText(65099));  // no such resource

    ASSERT_EQ(lcf.OpenBytes(file, 1033), 1);
    EXPECT_FALSE(lcf.LoadResText(65012));  // negative length: the built-in text
    EXPECT_EQ(lcf.LoadResText(65001), u"abc"_s);

    // A missing LCID returns 0 and leaves no language chosen, so the text 1033 found before is no
    // longer served.
    ASSERT_EQ(lcf.OpenBytes(file, 1031), 0);
    EXPECT_FALSE(lcf.LoadResText(65000));  // no language chosen
}

// Each new TLcf becomes current. Destroying one that is not current leaves the pointer alone, and
// destroying the current one clears it.
TEST(LanguageFile, AtMostOneIsCurrent)
{
    EXPECT_EQ(TLcf::current(), nullptr);
    auto first = std::make_unique<TLcf>();
    EXPECT_EQ(TLcf::current(), first.get());
    auto second = std::make_unique<TLcf>();
    EXPECT_EQ(TLcf::current(), second.get());
    first.reset();  // not the current one: the current one stays
    EXPECT_EQ(TLcf::current(), second.get());
    second.reset();
    EXPECT_EQ(TLcf::current(), nullptr);
}

}  // namespace
