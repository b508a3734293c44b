#include "localisation/class_texts.h"

#include "localisation/language_file.h"
#include "localisation/le_bytes.h"
#include "localisation/property_path.h"

#include <algorithm>

bool TProps::LoadClass(int column, const QStringList& classChain)
{
    if (classChain.isEmpty())
        return false;
    for (qsizetype i = classChain.size() - 1; i > 0; --i)
        loadOneClass(column, classChain[i]);
    return loadOneClass(column, classChain.front());
}

// Resource layout: L (4 bytes), L bytes not read, N (4 bytes), then N index
// entries of 8 bytes whose first word is the offset of an entry record from the
// start of the index. An entry record is a run of (offset, length) pairs counted
// from the record's start: pair 0 the 8-bit key, pair 1 + column the UTF-16LE
// text of that language.
bool TProps::loadOneClass(int column, const QString& className)
{
    const std::optional<QByteArray> found = m_lcf.resource(className.toUpper());
    if (!found)
        return false;
    const QByteArrayView res(*found);

    const std::int64_t skip = le::i32(res, 0).value_or(-1);
    const std::int64_t index = 8 + skip;
    const std::optional<std::int32_t> declared = skip < 0 ? std::nullopt : le::i32(res, 4 + skip);
    if (!declared || *declared <= 0)
        return true;
    // Index entries past the end of the resource are absent; counting only those
    // that fit also keeps a hostile N from costing billions of turns.
    const std::int64_t entries = std::min<std::int64_t>(*declared, (res.size() - index) / 8);

    for (std::int64_t k = entries - 1; k >= 0; --k) {
        const std::int64_t record = index + *le::i32(res, index + 8 * k);
        const std::optional<std::int32_t> keyOffset = le::i32(res, record);
        const std::optional<std::int32_t> keyLength = le::i32(res, record + 4);
        if (!keyOffset || !keyLength || !le::fits(res, record + *keyOffset, *keyLength))
            continue;  // an entry without a key names nothing
        const QString key = QString::fromLatin1(res.sliced(record + *keyOffset, *keyLength));
        EntryKey split = splitEntryKey(key);

        TProp prop;
        prop.component = std::move(split.component);
        prop.propertyPath = std::move(split.propertyPath);
        if (column >= 0) {
            const std::int64_t pair = record + 8 * (1 + std::int64_t{column});
            const std::optional<std::int32_t> offset = le::i32(res, pair);
            const std::optional<std::int32_t> length = le::i32(res, pair + 4);
            if (offset && length && *length >= 0 && le::fits(res, record + *offset, *length)) {
                prop.hasText = true;
                prop.text = le::utf16(res, record + *offset, *length);
            }
        }
        m_entries.push_back(std::move(prop));
    }
    return true;
}
