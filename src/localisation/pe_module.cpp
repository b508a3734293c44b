#include "localisation/pe_module.h"

#include "localisation/le_bytes.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint32_t kRcDataType = 10;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint16_t kPe32 = 0x10b;
constexpr std::uint16_t kPe32Plus = 0x20b;
constexpr std::uint32_t kResourceDirectoryIndex = 2;

}  // namespace

std::optional<PeModule> PeModule::read(QByteArray bytes)
{
    PeModule module(std::move(bytes));
    const QByteArrayView file(module.m_bytes);

    if (!file.startsWith("MZ"))
        return std::nullopt;
    const std::optional<std::uint32_t> peOffset = le::u32(file, 0x3c);
    if (!peOffset || !le::fits(file, *peOffset, 24) || file.sliced(*peOffset, 4) != QByteArrayView("PE\0\0", 4))
        return std::nullopt;
    const std::int64_t coff = *peOffset + 4;
    const std::uint16_t sectionCount = *le::u16(file, coff + 2);
    const std::uint16_t optionalSize = *le::u16(file, coff + 16);
    const std::int64_t optional = coff + 20;

    const std::optional<std::uint16_t> magic = le::u16(file, optional);
    if (!magic || (*magic != kPe32 && *magic != kPe32Plus))
        return std::nullopt;
    const std::int64_t countField = *magic == kPe32 ? 92 : 108;
    const std::int64_t directories = countField + 4;
    const std::optional<std::uint32_t> directoryCount = le::u32(file, optional + countField);
    const std::int64_t resourceField = directories + 8 * kResourceDirectoryIndex;
    if (directoryCount && *directoryCount > kResourceDirectoryIndex && resourceField + 8 <= optionalSize)
        module.m_resourceRva = le::u32(file, optional + resourceField).value_or(0);

    const std::int64_t sectionTable = optional + optionalSize;
    for (std::int64_t i = 0; i < sectionCount; ++i) {
        const std::int64_t header = sectionTable + 40 * i;
        if (!le::fits(file, header, 40))
            break;  // a table cut short by the end of the file ends there
        Section section;
        section.virtualAddress = *le::u32(file, header + 12);
        const std::uint32_t rawSize = *le::u32(file, header + 16);
        section.rawOffset = *le::u32(file, header + 20);
        const std::int64_t available = std::max<std::int64_t>(0, file.size() - std::int64_t{section.rawOffset});
        section.rawSize = static_cast<std::uint32_t>(std::min<std::int64_t>(rawSize, available));
        module.m_sections.append(section);
    }
    // Sorted for a binary search: a hostile file may hold thousands of sections.
    // Where sections overlap, the one that starts last before an address serves it.
    std::stable_sort(module.m_sections.begin(), module.m_sections.end(),
                     [](const Section& a, const Section& b) { return a.virtualAddress < b.virtualAddress; });
    module.m_rcDataDirectory = module.findRcDataDirectory();
    return module;
}

// The file offset of `length` bytes at `rva`, when all of them lie in the raw
// data of the section that holds `rva`.
std::optional<std::int64_t> PeModule::fileOffset(std::uint64_t rva, std::uint64_t length) const
{
    const auto after = std::upper_bound(m_sections.cbegin(), m_sections.cend(), rva,
                                        [](std::uint64_t a, const Section& s) { return a < s.virtualAddress; });
    if (after == m_sections.cbegin())
        return std::nullopt;
    const Section& section = *std::prev(after);
    const std::uint64_t inSection = rva - section.virtualAddress;
    if (inSection > section.rawSize || length > section.rawSize - inSection)
        return std::nullopt;
    return static_cast<std::int64_t>(section.rawOffset + inSection);
}

// Offsets inside the resource directory count from its start.
std::optional<std::int64_t> PeModule::resourceOffset(std::uint64_t offset, std::uint64_t length) const
{
    if (m_resourceRva == 0)
        return std::nullopt;
    return fileOffset(std::uint64_t{m_resourceRva} + offset, length);
}

// Calls visit(nameField, targetField) for each entry of the directory at
// `directory` until it returns false. Entries that lie outside end the walk.
template <typename Visit>
void PeModule::forEachEntry(std::uint32_t directory, Visit visit) const
{
    const std::optional<std::int64_t> header = resourceOffset(directory, 16);
    if (!header)
        return;
    const int count = *le::u16(m_bytes, *header + 12) + *le::u16(m_bytes, *header + 14);
    for (int i = 0; i < count; ++i) {
        const std::optional<std::int64_t> entry = resourceOffset(std::uint64_t{directory} + 16 + 8u * i, 8);
        if (!entry)
            return;
        if (!visit(*le::u32(m_bytes, *entry), *le::u32(m_bytes, *entry + 4)))
            return;
    }
}

std::optional<std::uint32_t> PeModule::findRcDataDirectory() const
{
    std::optional<std::uint32_t> found;
    forEachEntry(0, [&](std::uint32_t name, std::uint32_t target) {
        if (name == kRcDataType && (target & kHighBit)) {
            found = target & ~kHighBit;
            return false;
        }
        return true;
    });
    return found;
}

// Compared in place, length first: a lookup runs for every toolkit text the
// program shows, and a directory may hold many long names.
bool PeModule::nameEquals(std::uint32_t nameField, QStringView wanted) const
{
    if (!(nameField & kHighBit))
        return false;  // a numeric identifier
    const std::uint32_t offset = nameField & ~kHighBit;
    const std::optional<std::int64_t> lengthAt = resourceOffset(offset, 2);
    if (!lengthAt || *le::u16(m_bytes, *lengthAt) != wanted.size())
        return false;
    const std::optional<std::int64_t> text = resourceOffset(std::uint64_t{offset} + 2, 2u * wanted.size());
    if (!text)
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i)
        if (*le::u16(m_bytes, *text + 2 * i) != wanted[i].unicode())
            return false;
    return true;
}

std::optional<QByteArray> PeModule::firstLanguageData(std::uint32_t nameDirectory) const
{
    std::optional<QByteArray> data;
    forEachEntry(nameDirectory, [&](std::uint32_t, std::uint32_t target) {
        if (target & kHighBit)
            return true;  // a fourth level does not exist; skip it
        const std::optional<std::int64_t> entry = resourceOffset(target, 16);
        if (entry) {
            const std::uint32_t rva = *le::u32(m_bytes, *entry);
            const std::uint32_t size = *le::u32(m_bytes, *entry + 4);
            if (const std::optional<std::int64_t> at = fileOffset(rva, size))
                data = m_bytes.mid(*at, size);
        }
        return false;
    });
    return data;
}

std::optional<QByteArray> PeModule::findRcData(QStringView name) const
{
    if (!m_rcDataDirectory)
        return std::nullopt;
    const QString wanted = name.toString().toUpper();
    std::optional<QByteArray> data;
    forEachEntry(*m_rcDataDirectory, [&](std::uint32_t nameField, std::uint32_t target) {
        if (!(target & kHighBit) || !nameEquals(nameField, wanted))
            return true;
        data = firstLanguageData(target & ~kHighBit);
        return false;
    });
    return data;
}
