/*
 * Reads one language source into a LanguageSource and merges several sources into a
 * LanguageModule. parseLanguageSource goes line by line and tracks the current section, skipping
 * blank lines and # lines. The first problem ends parsing and is reported with its line number.
 * mergeLanguageSources gives each source the language index of its position, joins classes by
 * case-insensitive name and entries by exact key, and leaves empty the texts a language lacks.
 */
#include "language_source.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isIdentifier(const QString& text)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(text).hasMatch();
}

// Printable ASCII without blanks: the key is stored as 8-bit text and matched
// against component and property names.
bool isKey(const QString& text)
{
    // Besides the character range, a key needs at least one '-'.
    if (text.isEmpty() || !text.contains(u'-'))
        return false;
    for (QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    return true;
}

// A value that does not start with a quote comes back unchanged, backslashes and inner quotes
// included. A quoted value loses its outer quotes and has its escapes decoded, so "a\"b" gives
// a"b. On failure, `problem` says why.
std::optional<QString> unquote(const QString& value, QString& problem)
{
    if (!value.startsWith(u'"'))
        return value;
    // A lone " has size 1 and counts as unterminated, as does "abc without its closing quote.
    if (value.size() < 2 || !value.endsWith(u'"')) {
        problem = QStringLiteral("unterminated quoted text");
        return std::nullopt;
    }
    QString text;
    const QStringView inner = QStringView(value).sliced(1, value.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'"') {
            problem = QStringLiteral("a quote inside quoted text must be written \\\"");
            return std::nullopt;
        }
        if (inner[i] != u'\\') {
            text.append(inner[i]);
            continue;
        }
        // The index moves past the backslash onto the escaped character.
        if (++i == inner.size()) {
            problem = QStringLiteral("a backslash ends the quoted text");
            return std::nullopt;
        }
        switch (inner[i].unicode()) {
        case u'n': text.append(u'\n'); break;
        case u't': text.append(u'\t'); break;
        case u'"': text.append(u'"'); break;
        case u'\\': text.append(u'\\'); break;
        default:
            problem = QStringLiteral("unknown escape \\%1").arg(inner[i]);
            return std::nullopt;
        }
    }
    return text;
}

std::optional<std::uint32_t> parseNumber(const QString& text, std::uint64_t max)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    // toULongLong would accept a leading '+', so it is refused here. Because `max` is at most
    // 0xffffffff, the cast below keeps the value.
    if (!ok || value > max || text.startsWith(u'+'))
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<LanguageSource> parseLanguageSource(const QByteArray& utf8, SourceError& error)
{
    LanguageSource source;
    bool haveLcid = false;
    enum class Section { Top, Class, Strings } section = Section::Top;
    bool haveStrings = false;

    auto fail = [&](int line, const QString& message) {
        error = {line, message};
        return std::nullopt;
    };

    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    // Decoding replaces bad bytes, so such a text no longer encodes back to the same bytes.
    if (text.toUtf8() != bytes)
        return fail(0, QStringLiteral("the file is not valid UTF-8"));

    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = static_cast<int>(n + 1);
        // Trimming also drops a '\r' left over from CRLF line ends.
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;

        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return fail(lineNo, QStringLiteral("a section header must end with ]"));
            // "[ class Foo ]" gives the header "class Foo" before the prefix check.
            const QString header = line.sliced(1, line.size() - 2).trimmed();
            if (header == QLatin1String("strings")) {
                if (haveStrings)
                    return fail(lineNo, QStringLiteral("section [strings] appears twice"));
                haveStrings = true;
                section = Section::Strings;
                continue;
            }
            if (!header.startsWith(QLatin1String("class ")))
                return fail(lineNo, QStringLiteral("unknown section [%1]").arg(header));
            const QString name = header.sliced(6).trimmed();
            if (!isIdentifier(name))
                return fail(lineNo, QStringLiteral("\"%1\" is not a class name").arg(name));
            // Names are compared ignoring case, since the resources are named by the class in
            // upper case.
            for (const LanguageSource::Class& cls : source.classes)
                if (cls.name.compare(name, Qt::CaseInsensitive) == 0)
                    return fail(lineNo, QStringLiteral("class %1 appears twice").arg(name));
            source.classes.append({name, {}});
            section = Section::Class;
            continue;
        }

        // Only the first '=' splits the line, so a value may contain '=' but a key cannot.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return fail(lineNo, QStringLiteral("expected \"key = text\""));
        const QString key = line.first(eq).trimmed();
        QString problem;
        // The value is unquoted before the section is consulted, so a bad value fails even on an
        // unknown key.
        const std::optional<QString> value = unquote(line.sliced(eq + 1).trimmed(), problem);
        if (!value)
            return fail(lineNo, problem);

        // Lines before any section header can only set lcid or codepage. After a header, such
        // lines are read as keys of that section and are rejected there.
        switch (section) {
        case Section::Top:
            if (key == QLatin1String("lcid")) {
                const std::optional<std::uint32_t> lcid = parseNumber(*value, 0xffffffffu);
                if (!lcid)
                    return fail(lineNo, QStringLiteral("lcid must be a decimal number"));
                source.lcid = *lcid;
                haveLcid = true;
            } else if (key == QLatin1String("codepage")) {
                source.codePage = parseNumber(*value, 0xffffffffu);
                if (!source.codePage)
                    return fail(lineNo, QStringLiteral("codepage must be a decimal number"));
            } else {
                return fail(lineNo, QStringLiteral("unknown setting \"%1\" (expected lcid or codepage)").arg(key));
            }
            break;
        case Section::Class: {
            if (!isKey(key))
                return fail(lineNo, QStringLiteral("\"%1\" is not a key of the form component-Property").arg(key));
            // back() exists here, since Section::Class is only set right after a class is
            // appended.
            QList<LanguageSource::Entry>& entries = source.classes.back().entries;
            // isKey allowed only printable ASCII, so the Latin-1 conversion loses nothing.
            const QByteArray bytesKey = key.toLatin1();
            for (const LanguageSource::Entry& entry : entries)
                if (entry.key == bytesKey)
                    return fail(lineNo, QStringLiteral("key %1 appears twice").arg(key));
            entries.append({bytesKey, *value});
            break;
        }
        case Section::Strings: {
            // With 0xffff as the limit, the 16-bit casts below are exact.
            const std::optional<std::uint32_t> id = parseNumber(key, 0xffff);
            if (!id)
                return fail(lineNo, QStringLiteral("a string text is named by a number from 0 to 65535"));
            if (source.strings.contains(static_cast<std::uint16_t>(*id)))
                return fail(lineNo, QStringLiteral("string text %1 appears twice").arg(*id));
            source.strings.insert(static_cast<std::uint16_t>(*id), *value);
            break;
        }
        }
    }
    // A missing codepage is accepted here; only the merge asks for it.
    if (!haveLcid)
        return fail(0, QStringLiteral("no \"lcid = ...\" line"));
    return source;
}

std::optional<LanguageModule> mergeLanguageSources(const QList<LanguageSource>& sources, bool codePagesInHeader,
                                                   QString& error)
{
    LanguageModule module;
    module.codePagesInHeader = codePagesInHeader;
    // Every Texts list built below has exactly this length, one slot per source.
    const qsizetype count = sources.size();

    for (const LanguageSource& source : sources) {
        // A repeated LCID is caught against the languages taken so far, before any texts are
        // merged.
        for (const LanguageModule::Language& seen : module.languages) {
            if (seen.lcid == source.lcid) {
                error = QStringLiteral("language %1 is given twice").arg(source.lcid);
                return std::nullopt;
            }
        }
        if (codePagesInHeader && !source.codePage) {
            error = QStringLiteral("language %1 has no codepage line").arg(source.lcid);
            return std::nullopt;
        }
        // Without a codepage line the language gets 0, which is only written under "LCHEADE2",
        // where the check above has already failed.
        module.languages.append({source.lcid, source.codePage.value_or(0)});
    }

    for (qsizetype lang = 0; lang < count; ++lang) {
        for (const LanguageSource::Class& cls : sources[lang].classes) {
            LanguageModule::Class* target = nullptr;
            // The spelling of a class name in the first source that has the class is kept for the
            // merged class.
            for (LanguageModule::Class& known : module.classes)
                if (known.name.compare(cls.name, Qt::CaseInsensitive) == 0)
                    target = &known;
            if (!target) {
                module.classes.append({cls.name, {}});
                target = &module.classes.back();
            }
            for (const LanguageSource::Entry& entry : cls.entries) {
                LanguageModule::Entry* slot = nullptr;
                for (LanguageModule::Entry& known : target->entries)
                    if (known.key == entry.key)
                        slot = &known;
                if (!slot) {
                    // A new entry starts with one empty text per language and is appended. Entries
                    // therefore keep the order of the first source that has them, and keys first
                    // met in later sources follow after.
                    target->entries.append({entry.key, LanguageModule::Texts(count)});
                    slot = &target->entries.back();
                }
                slot->texts[lang] = entry.text;
            }
        }
        for (auto it = sources[lang].strings.cbegin(); it != sources[lang].strings.cend(); ++it) {
            // operator[] creates an empty list for a new identifier. resize then pads it with
            // empty texts, and it leaves a list that already has this size unchanged.
            LanguageModule::Texts& texts = module.strings[it.key()];
            texts.resize(count);
            texts[lang] = it.value();
        }
    }
    return module;
}
