/*
 * Packs named RCDATA blocks into a 32-bit PE image whose only section is .rsrc.
 * writeResourceModule upper-cases the names and has resourceSection lay out the resource tree,
 * with offsets counted from the section's start. It then writes the DOS, COFF, optional and
 * section headers around that block at fixed places. The checksum is written last, because it sums
 * every other byte of the finished file.
 */
#include "pe_writer.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kPeOffset = 0x80;
// The section sits at the first aligned RVA and the first aligned file offset, right after the
// headers.
constexpr std::uint32_t kSectionRva = kSectionAlignment;
constexpr std::uint32_t kSectionFileOffset = kFileAlignment;
constexpr std::uint32_t kRcDataType = 10;
// In an entry's second word, the high bit marks the offset of a subdirectory rather than of a data
// entry.
constexpr std::uint32_t kSubdirectory = 0x80000000u;
// In an entry's first word, the same bit marks a name offset rather than a numeric ID.
constexpr std::uint32_t kNamed = 0x80000000u;

std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

class Writer final {
public:
    explicit Writer(QByteArray& out) : m_out(out) {}
    void u16(std::uint32_t at, std::uint16_t value) { qToLittleEndian(value, m_out.data() + at); }
    void u32(std::uint32_t at, std::uint32_t value) { qToLittleEndian(value, m_out.data() + at); }
    void bytes(std::uint32_t at, QByteArrayView data) { std::copy(data.begin(), data.end(), m_out.begin() + at); }

private:
    QByteArray& m_out;
};

// Directory headers are 16 bytes. Only the counts of named and ID entries are set, and the rest
// stay zero.
void directoryHeader(Writer& w, std::uint32_t at, std::uint16_t named, std::uint16_t ids)
{
    w.u16(at + 12, named);
    w.u16(at + 14, ids);
}

// The section: root directory (one type), the RCDATA directory (one entry per
// name), a language directory per name, the data entries, the names, the data.
QByteArray resourceSection(const QMap<QString, QByteArray>& rcData)
{
    const auto count = static_cast<std::uint32_t>(rcData.size());
    // For three names: the root header (16) plus one entry (8) gives typeDir 24, then languageDirs
    // is 24 + 16 + 24 = 64, dataEntries is 64 + 72 = 136, and names is 136 + 48 = 184.
    const std::uint32_t typeDir = 16 + 8;
    const std::uint32_t languageDirs = typeDir + 16 + 8 * count;
    const std::uint32_t dataEntries = languageDirs + 24 * count;
    const std::uint32_t names = dataEntries + 16 * count;
    std::uint32_t size = names;
    for (auto it = rcData.cbegin(); it != rcData.cend(); ++it)
        size += 2 + 2 * static_cast<std::uint32_t>(it.key().size());
    QList<std::uint32_t> dataAt;
    for (auto it = rcData.cbegin(); it != rcData.cend(); ++it) {
        // Each data block starts on an 8-byte boundary after the names.
        size = alignUp(size, 8);
        dataAt.append(size);
        size += static_cast<std::uint32_t>(it.value().size());
    }

    QByteArray section(size, '\0');
    Writer w(section);
    directoryHeader(w, 0, 0, 1);
    w.u32(16, kRcDataType);
    w.u32(20, kSubdirectory | typeDir);
    directoryHeader(w, typeDir, static_cast<std::uint16_t>(count), 0);

    std::uint32_t name = names;
    std::uint32_t i = 0;
    for (auto it = rcData.cbegin(); it != rcData.cend(); ++it, ++i) {
        const std::uint32_t languageDir = languageDirs + 24 * i;
        const std::uint32_t dataEntry = dataEntries + 16 * i;
        // The name offset counts from the section's start, and the names are laid out one after
        // another in the map's key order.
        w.u32(typeDir + 16 + 8 * i, kNamed | name);
        w.u32(typeDir + 16 + 8 * i + 4, kSubdirectory | languageDir);
        directoryHeader(w, languageDir, 0, 1);
        w.u32(languageDir + 16, 0);  // LANG_NEUTRAL
        w.u32(languageDir + 20, dataEntry);
        // A data entry holds an RVA, not a section offset, so the section's RVA is added.
        w.u32(dataEntry, kSectionRva + dataAt[i]);
        w.u32(dataEntry + 4, static_cast<std::uint32_t>(it.value().size()));

        const QString& text = it.key();
        w.u16(name, static_cast<std::uint16_t>(text.size()));
        for (qsizetype c = 0; c < text.size(); ++c)
            w.u16(name + 2 + 2 * static_cast<std::uint32_t>(c), text[c].unicode());
        name += 2 + 2 * static_cast<std::uint32_t>(text.size());
        w.bytes(dataAt[i], it.value());
    }
    return section;
}

// The image checksum: 16-bit one's-complement style sum of the file with the
// checksum field taken as zero, plus the file length.
std::uint32_t peChecksum(const QByteArray& file, std::uint32_t checksumAt)
{
    const auto skip = static_cast<qsizetype>(checksumAt);
    std::uint64_t sum = 0;
    // Both 16-bit words of the checksum field are skipped, which relies on checksumAt being even.
    // The carry is folded back after each add, and an odd last byte would be left out.
    for (qsizetype i = 0; i + 1 < file.size(); i += 2) {
        if (i == skip || i == skip + 2)
            continue;
        sum += static_cast<std::uint8_t>(file[i]) | (static_cast<std::uint8_t>(file[i + 1]) << 8);
        sum = (sum & 0xffff) + (sum >> 16);
    }
    sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}

}  // namespace

QByteArray writeResourceModule(const QMap<QString, QByteArray>& rcData)
{
    // Names that differ only in case collapse to one entry, which keeps the value of the later key
    // in QMap order.
    QMap<QString, QByteArray> upper;
    for (auto it = rcData.cbegin(); it != rcData.cend(); ++it)
        upper.insert(it.key().toUpper(), it.value());
    const QByteArray section = resourceSection(upper);
    const auto sectionSize = static_cast<std::uint32_t>(section.size());
    const std::uint32_t rawSize = alignUp(sectionSize, kFileAlignment);

    // The file ends on a file-alignment boundary: the headers fill everything up to
    // kSectionFileOffset, and the padded section follows.
    QByteArray file(kSectionFileOffset + rawSize, '\0');
    Writer w(file);

    // DOS header and the customary stub that says the file is not for DOS.
    w.bytes(0, "MZ");
    w.u16(0x02, 0x90);
    w.u16(0x04, 3);
    w.u16(0x08, 4);
    w.u16(0x0c, 0xffff);
    w.u16(0x10, 0xb8);
    w.u16(0x18, 0x40);
    w.u32(0x3c, kPeOffset);
    w.bytes(0x40, QByteArrayView("\x0e\x1f\xba\x0e\x00\xb4\x09\xcd\x21\xb8\x01\x4c\xcd\x21", 14));
    w.bytes(0x4e, "This program cannot be run in DOS mode.\r\r\n$");

    // COFF header: i386, one section, a DLL with stripped line numbers and symbols.
    w.bytes(kPeOffset, QByteArrayView("PE\0\0", 4));
    const std::uint32_t coff = kPeOffset + 4;
    w.u16(coff, 0x14c);
    w.u16(coff + 2, 1);
    // This optional-header size is also the distance from opt to the section header written below,
    // at opt + 0xe0.
    w.u16(coff + 16, 0xe0);
    w.u16(coff + 18, 0x210e);

    const std::uint32_t opt = coff + 20;
    w.u16(opt, 0x10b);
    w.u32(opt + 8, rawSize);  // size of initialised data
    w.u32(opt + 20, kSectionRva);  // base of code
    w.u32(opt + 24, kSectionRva);  // base of data
    w.u32(opt + 28, 0x10000000);   // image base
    w.u32(opt + 32, kSectionAlignment);
    w.u32(opt + 36, kFileAlignment);
    w.u16(opt + 40, 4);  // operating system version
    w.u16(opt + 48, 4);  // subsystem version
    w.u32(opt + 56, kSectionRva + alignUp(sectionSize, kSectionAlignment));  // size of image
    w.u32(opt + 60, kSectionFileOffset);                                     // size of headers
    w.u16(opt + 68, 2);  // Windows GUI subsystem
    w.u32(opt + 72, 0x100000);
    w.u32(opt + 76, 0x1000);
    w.u32(opt + 80, 0x100000);
    w.u32(opt + 84, 0x1000);
    w.u32(opt + 92, 16);  // data directories
    // Data directory 2, the resource table, points at the whole section.
    w.u32(opt + 96 + 8 * 2, kSectionRva);
    w.u32(opt + 96 + 8 * 2 + 4, sectionSize);

    const std::uint32_t header = opt + 0xe0;
    w.bytes(header, QByteArrayView(".rsrc\0\0\0", 8));
    w.u32(header + 8, sectionSize);
    w.u32(header + 12, kSectionRva);
    w.u32(header + 16, rawSize);
    w.u32(header + 20, kSectionFileOffset);
    w.u32(header + 36, 0x40000040);  // initialised data, readable

    w.bytes(kSectionFileOffset, section);
    // The field is still zero at this point and is skipped anyway, so the sum covers the file as
    // it will be written.
    w.u32(opt + 64, peChecksum(file, opt + 64));
    return file;
}
