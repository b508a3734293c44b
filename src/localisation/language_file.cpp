#include "localisation/language_file.h"

#include "localisation/le_bytes.h"
#include "localisation/locale_table.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

TLcf* g_current = nullptr;

constexpr std::int64_t kHeaderSize = 16;
constexpr std::uint32_t kShiftStringTexts = 1;  // header flag bit 0

}  // namespace

TLcf::TLcf()
{
    g_current = this;
}

TLcf::~TLcf()
{
    if (g_current == this)
        g_current = nullptr;
}

TLcf* TLcf::current()
{
    return g_current;
}

void TLcf::close()
{
    m_module.reset();
    m_header.clear();
    m_codePagesFromTable = false;
    m_chosenLcid.reset();
    m_chosen = {};
    m_userData = nullptr;
}

int TLcf::Open(const QString& file, std::uint32_t lcid, const Enumerator& enumerate, QObject* userData)
{
    close();
    // Only a regular file is read: a FIFO or device of that name would block or
    // never end.
    QFile in(file);
    if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly))
        return OpenFailed;
    return OpenBytes(in.readAll(), lcid, enumerate, userData);
}

int TLcf::OpenBytes(QByteArray bytes, std::uint32_t lcid, const Enumerator& enumerate, QObject* userData)
{
    close();
    m_module = PeModule::read(std::move(bytes));
    if (!m_module)
        return OpenFailed;
    m_userData = userData;

    std::optional<QByteArray> header = m_module->findRcData(u"LCHEADER");
    m_codePagesFromTable = !header;
    if (!header)
        header = m_module->findRcData(u"LCHEADE2");
    if (!header || header->size() < kHeaderSize || !header->startsWith("LCHEADER"))
        return OpenFailed;
    // The LCID list, and under "LCHEADE2" the code-page table after it, must lie
    // inside the header.
    const std::int64_t n = std::max<std::int32_t>(0, *le::i32(*header, 12));
    if (kHeaderSize + n * 4 * (m_codePagesFromTable ? 2 : 1) > header->size())
        return OpenFailed;
    m_header = std::move(*header);

    if (enumerate) {
        for (std::uint32_t language : languages())
            if (!enumerate(language, m_userData))
                break;
    }

    const std::optional<LanguagePosition> found = FindLanguage(lcid);
    if (!found)
        return LanguageMissing;
    m_chosen = *found;
    m_chosenLcid = lcid;
    return LanguageChosen;
}

int TLcf::count() const
{
    return m_header.isEmpty() ? 0 : std::max<std::int32_t>(0, *le::i32(m_header, 12));
}

QList<std::uint32_t> TLcf::languages() const
{
    QList<std::uint32_t> lcids;
    const int n = count();
    lcids.reserve(n);
    for (int i = 0; i < n; ++i)
        lcids.append(*le::u32(m_header, kHeaderSize + 4 * i));
    return lcids;
}

std::optional<LanguagePosition> TLcf::FindLanguage(std::uint32_t lcid) const
{
    if (m_header.isEmpty())
        return std::nullopt;
    if (m_chosenLcid == lcid)
        return m_chosen;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        if (*le::u32(m_header, kHeaderSize + 4 * std::int64_t{i}) != lcid)
            continue;
        LanguagePosition position;
        position.column = i;
        const std::uint32_t flags = *le::u32(m_header, 8);
        position.stringPosition = (flags & kShiftStringTexts) ? i + 1 : i;
        position.codePage = m_codePagesFromTable ? *le::u32(m_header, kHeaderSize + 4 * (std::int64_t{n} + i))
                                                 : defaultAnsiCodePage(lcid);
        return position;
    }
    return std::nullopt;
}

std::optional<QByteArray> TLcf::resource(QStringView name) const
{
    if (!m_module)
        return std::nullopt;
    return m_module->findRcData(name);
}

std::optional<QString> TLcf::LoadResText(std::uint16_t id) const
{
    if (!m_chosenLcid || !m_module)
        return std::nullopt;
    const std::optional<QByteArray> texts = m_module->findRcData(QString::number(id));
    if (!texts)
        return std::nullopt;
    const std::int64_t pair = 8 * std::int64_t{m_chosen.stringPosition};
    const std::optional<std::int32_t> offset = le::i32(*texts, pair);
    const std::optional<std::int32_t> length = le::i32(*texts, pair + 4);
    if (!offset || !length || *length < 0 || !le::fits(*texts, *offset, *length))
        return std::nullopt;
    return le::utf16(*texts, *offset, *length);
}
