/*
 * Turns a LanguageModule into named byte blocks and passes them to writeResourceModule, which
 * packs them into a resource-only PE file. moduleResources builds the header block, one block per
 * class and one per string identifier, and buildLanguageFile only wraps it. Every integer is
 * written as a little-endian 32-bit value and every text as UTF-16LE without a terminator. The
 * offset and length tables in front of the texts come from pairedRun.
 */
#include "language_module.h"

#include "pe_writer.h"

#include <QtEndian>

namespace {

void appendU32(QByteArray& out, std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Overwrites four bytes already present at `at`, so the caller must have sized `out` beforehand.
void putU32(QByteArray& out, qsizetype at, std::uint32_t value)
{
    qToLittleEndian(value, out.data() + at);
}

// Each UTF-16 code unit goes out low byte first, so a surrogate pair stays two units, and nothing
// marks the end of the text.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(2 * text.size());
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xff));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// A run of (offset, length) pairs counted from the run's start, followed by
// the data they point at. `pieces` without a value get the pair (0, -1).
QByteArray pairedRun(const QList<std::optional<QByteArray>>& pieces)
{
    // The zeroed table takes 8 bytes per piece, and the data follows it. For pieces of 2 bytes,
    // none and 4 bytes, the table is 24 bytes, the pairs are (24, 2), (0, -1) and (26, 4), and the
    // run is 30 bytes long.
    QByteArray run(8 * pieces.size(), '\0');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!pieces[i]) {
            putU32(run, 8 * i + 4, 0xffffffffu);
            continue;
        }
        if (run.size() % 2)
            run.append('\0');  // UTF-16 texts start on an even offset
        putU32(run, 8 * i, static_cast<std::uint32_t>(run.size()));
        putU32(run, 8 * i + 4, static_cast<std::uint32_t>(pieces[i]->size()));
        run.append(*pieces[i]);
    }
    return run;
}

}  // namespace

QByteArray headerResource(const LanguageModule& module)
{
    QByteArray header("LCHEADER");
    appendU32(header, module.shiftStringTexts ? 1 : 0);
    appendU32(header, static_cast<std::uint32_t>(module.languages.size()));
    for (const LanguageModule::Language& language : module.languages)
        appendU32(header, language.lcid);
    if (module.codePagesInHeader)
        for (const LanguageModule::Language& language : module.languages)
            appendU32(header, language.codePage);
    return header;
}

QByteArray classTextResource(const LanguageModule::Class& cls, qsizetype languageCount)
{
    const QByteArray name = cls.name.toLatin1();
    QByteArray out;
    appendU32(out, static_cast<std::uint32_t>(name.size()));
    out.append(name);
    appendU32(out, static_cast<std::uint32_t>(cls.entries.size()));
    // The index slots are filled in below, and the offsets written there count from the index's
    // first byte, not from the block's start.
    const qsizetype index = out.size();
    out.append(QByteArray(8 * cls.entries.size(), '\0'));

    for (qsizetype k = 0; k < cls.entries.size(); ++k) {
        const LanguageModule::Entry& entry = cls.entries[cls.entries.size() - 1 - k];
        // Each record starts on a 4-byte boundary of the block.
        while (out.size() % 4)
            out.append('\0');
        putU32(out, index + 8 * k, static_cast<std::uint32_t>(out.size() - index));
        QList<std::optional<QByteArray>> pieces{entry.key};
        // Every record gets 1 + languageCount pairs, even where the entry holds fewer texts than
        // that.
        for (qsizetype i = 0; i < languageCount; ++i) {
            const bool has = i < entry.texts.size() && entry.texts[i];
            pieces.append(has ? std::optional<QByteArray>(utf16le(*entry.texts[i])) : std::nullopt);
        }
        out.append(pairedRun(pieces));
    }
    return out;
}

QByteArray stringTextResource(const LanguageModule::Texts& texts, bool shift)
{
    QList<std::optional<QByteArray>> pieces;
    if (shift)
        pieces.append(std::nullopt);
    for (const std::optional<QString>& text : texts)
        pieces.append(text ? std::optional<QByteArray>(utf16le(*text)) : std::nullopt);
    return pairedRun(pieces);
}

QMap<QString, QByteArray> moduleResources(const LanguageModule& module)
{
    QMap<QString, QByteArray> resources;
    resources.insert(module.codePagesInHeader ? QStringLiteral("LCHEADE2") : QStringLiteral("LCHEADER"),
                     headerResource(module));
    for (const LanguageModule::Class& cls : module.classes)
        resources.insert(cls.name.toUpper(), classTextResource(cls, module.languages.size()));
    for (auto it = module.strings.cbegin(); it != module.strings.cend(); ++it)
        resources.insert(QString::number(it.key()), stringTextResource(it.value(), module.shiftStringTexts));
    return resources;
}

QByteArray buildLanguageFile(const LanguageModule& module)
{
    return writeResourceModule(moduleResources(module));
}
