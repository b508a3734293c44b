#include "localisation/property_path.h"

EntryKey splitEntryKey(QStringView key)
{
    const qsizetype dash = key.indexOf(u'-');
    if (dash < 0)
        return {key.toString(), QString()};
    QStringView rest = key.sliced(dash + 1);
    const qsizetype second = rest.indexOf(u'-');
    if (second >= 0)
        rest = rest.first(second);
    return {key.first(dash).toString(), rest.toString()};
}

namespace {

// An optional sign and decimal digits that fit an int; nothing else.
bool parseDecimal(QStringView text, int& value)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
        ++i;
    if (i == text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return false;
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

PathPart parsePart(QStringView part)
{
    PathPart parsed;
    qsizetype open = part.indexOf(u'<');
    char16_t close = u'>';
    parsed.kind = PathPart::Index::Item;
    if (open < 0) {
        open = part.indexOf(u'(');
        close = u')';
        parsed.kind = PathPart::Index::Line;
    }
    if (open < 0) {
        parsed.kind = PathPart::Index::None;
        parsed.name = part.toString();
        return parsed;
    }
    parsed.name = part.first(open).toString();
    QStringView number = part.sliced(open + 1);
    const qsizetype end = number.indexOf(close);
    if (end >= 0)
        number = number.first(end);
    parsed.indexValid = parseDecimal(number, parsed.index);
    return parsed;
}

}  // namespace

QList<PathPart> splitPropertyPath(QStringView path)
{
    QList<PathPart> parts;
    for (QStringView part : path.split(u'.'))
        parts.append(parsePart(part));
    return parts;
}
