/*
 * Tests that PeModule::read accepts only well-formed PE images and that findRcData returns an
 * RCDATA resource's bytes by name, or nothing. Each test builds a module in memory with
 * writeResourceModule. It then damages copies by overwriting fields at the offsets named in the
 * one namespace, using putU16 and putU32. Every lookup goes through the optional that read
 * returns, so read must succeed first.
 */
#include "localisation/pe_module.h"

#include "lng_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace lng_test;

// Names match without regard to case, but not as prefixes. A stored name one character longer or
// shorter than the one asked for does not match.
TEST(PeModule, FindsRcDataByNameWhateverTheCaseAsked)
{
    const QByteArray file = writeResourceModule(
        {{u"LCHEADER"_s, "header bytes"_ba}, {u"Tfrm_main"_s, "class"_ba}, {u"65012"_s, ""_ba}});
    const std::optional<PeModule> module = PeModule::read(file);
    ASSERT_TRUE(module);

    EXPECT_EQ(module->findRcData(u"LCHEADER"), "header bytes"_ba);
    EXPECT_EQ(module->findRcData(u"tfrm_MAIN"), "class"_ba);
    // A resource with no bytes is still found: the optional holds an empty array rather than being
    // empty itself.
    const std::optional<QByteArray> empty = module->findRcData(u"65012");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(module->findRcData(u"LCHEADE2"));
    EXPECT_FALSE(module->findRcData(u"LCHEADER2"));
    EXPECT_FALSE(module->findRcData(u"LCHEADE"));
}

TEST(PeModule, RejectsWhatIsNoModule)
{
    QByteArray valid = writeResourceModule({{u"LCHEADER"_s, "x"_ba}});
    QByteArray noPe = valid;
    // Overwrites the first byte of the PE signature at the header offset.
    noPe[one::kPeOffset] = 'X';
    QByteArray farPe = valid;
    // Offset 0x3c is the DOS header field that holds the file offset of the PE header; a value
    // near 4 GiB puts that header past the end of any file.
    putU32(farPe, 0x3c, 0xfffffff0u);
    QByteArray badMagic = valid;
    // The optional header starts 24 bytes after the PE signature (4-byte signature plus 20-byte
    // file header), and its first two bytes are the magic; this value must be rejected.
    putU16(badMagic, one::kPeOffset + 24, 0x107);

    // Empty input, two bytes, 64 bytes with no signature, and the three patched copies must all
    // fail to read. The hex of the first eight bytes names the failing case.
    for (const QByteArray& bytes : {QByteArray(), "MZ"_ba, QByteArray(64, 'M'), noPe, farPe, badMagic})
        EXPECT_FALSE(PeModule::read(bytes)) << bytes.left(8).toHex().constData();
}

// Every prefix of a module either is no module or yields the resource whole;
// nothing past the end is read (the sanitizer build would see it).
TEST(PeModule, TruncatedModuleNeverYieldsWrongData)
{
    const QByteArray data = "LCHEADER and some more bytes"_ba;
    const QByteArray file = writeResourceModule({{u"LCHEADER"_s, data}, {u"TFRM_MAIN"_s, "other"_ba}});
    // Tries every length from 0 to one byte short of the whole file; the whole file is checked
    // after the loop.
    for (qsizetype size = 0; size < file.size(); ++size) {
        // A prefix may still parse when it cuts only into resource data; the lookups below must
        // then fail rather than return shortened bytes.
        const std::optional<PeModule> module = PeModule::read(file.left(size));
        if (!module)
            continue;
        const std::optional<QByteArray> found = module->findRcData(u"LCHEADER");
        if (found) {
            EXPECT_EQ(*found, data) << "cut at " << size;
        }
        const std::optional<QByteArray> other = module->findRcData(u"TFRM_MAIN");
        if (other) {
            EXPECT_EQ(*other, "other"_ba) << "cut at " << size;
        }
    }
    // The uncut file must still yield the second resource, so the loop is not passing just because
    // nothing is ever found.
    EXPECT_EQ(PeModule::read(file)->findRcData(u"TFRM_MAIN"), "other"_ba);
}

// One damage case: patch edits a copy of the good module in place, and stillFound says whether the
// lookup must still return the true bytes.
struct Hostile {
    const char* what;
    std::function<void(QByteArray&)> patch;
    bool stillFound;
};

// Hand-damaged directories: loops, counts and offsets that point outside. Each
// lookup ends and either finds the true data or nothing.
TEST(PeModule, HostileDirectoriesEndAndReadNothingOutside)
{
    // In a PE resource directory entry, the high bit 0x80000000 marks the offset of a
    // subdirectory, and offset 0 is the root. Cases that set it therefore build loops, while
    // 0x7ffffff0 leaves it clear, making a data entry that lies outside the section.
    const Hostile cases[] = {
        {"root points at itself", [](QByteArray& b) { putU32(b, one::kRootTarget, 0x80000000u); }, false},
        {"name directory is the type directory",
         [](QByteArray& b) { putU32(b, one::kTypeEntryTarget, 0x80000000u | 24); }, false},
        {"language entry points back at the root",
         [](QByteArray& b) { putU32(b, one::kLanguageEntryTarget, 0x80000000u); }, false},
        {"language entry is a data entry outside",
         [](QByteArray& b) { putU32(b, one::kLanguageEntryTarget, 0x7ffffff0u); }, false},
        {"entry counts far beyond the section",
         [](QByteArray& b) {
             // The real entries stay in place, so stillFound is true: the lookup must reach them
             // without reading past the section.
             putU16(b, one::kTypeCounts, 0xffff);
             putU16(b, one::kTypeCounts + 2, 0xffff);
         },
         true},
        {"name offset outside", [](QByteArray& b) { putU32(b, one::kTypeEntryName, 0xfffffff0u); }, false},
        {"name longer than the section", [](QByteArray& b) { putU16(b, one::kNameLength, 0xffff); }, false},
        {"data size 4 GiB", [](QByteArray& b) { putU32(b, one::kDataSize, 0xffffffffu); }, false},
        {"data RVA before the section", [](QByteArray& b) { putU32(b, one::kDataRva, 0x10); }, false},
        {"data runs past the raw data", [](QByteArray& b) { putU32(b, one::kDataSize, 0x200); }, false},
        {"data RVA wraps with its size",
         [](QByteArray& b) {
             // 0xfffffff0 + 0x20 wraps to 0x10 in 32 bits, so an end computed by plain addition
             // would look smaller than the start.
             putU32(b, one::kDataRva, 0xfffffff0u);
             putU32(b, one::kDataSize, 0x20);
         },
         false},
        {"no resource directory", [](QByteArray& b) { putU32(b, one::kResourceRva, 0); }, false},
        {"section data beyond the file", [](QByteArray& b) { putU32(b, one::kSectionRawPointer, 0x7fff0000u); },
         false},
        {"section table runs past the file", [](QByteArray& b) { putU16(b, one::kSectionCount, 0xffff); }, true},
    };
    const QByteArray data = "LCHEADER-data"_ba;
    const QByteArray file = writeResourceModule({{u"LCHEADER"_s, data}});
    // The unpatched module must yield the data; otherwise every "nothing found" below would prove
    // nothing.
    ASSERT_EQ(PeModule::read(file)->findRcData(u"LCHEADER"), data);

    for (const Hostile& c : cases) {
        QByteArray bytes = file;
        c.patch(bytes);
        const std::optional<PeModule> module = PeModule::read(bytes);
        // No patch touches the headers read checks, so every patched copy must still read; only
        // the lookup may fail.
        ASSERT_TRUE(module) << c.what;
        const std::optional<QByteArray> found = module->findRcData(u"LCHEADER");
        if (c.stillFound)
            EXPECT_EQ(found, data) << c.what;
        else
            EXPECT_FALSE(found) << c.what;
    }
}

}  // namespace
