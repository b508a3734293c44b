// Round trip of the INI editor: parse any bytes, write a few values, serialise,
// parse again. Every value written must read back, and every line not written
// must come out byte for byte, in order. Built as a libFuzzer target with Clang
// (KOVINTA_FUZZ) and replayed over the stored corpus as an ordinary test.

#include "settings/ini_file.h"

#include <QByteArray>
#include <QHash>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Written values carry this marker; an input that holds it is not checked, so
// that a written line can always be told from an input line.
constexpr char kMarker[] = "kovfz";

[[noreturn]] void fail(const char* what, const QByteArray& detail)
{
    std::fprintf(stderr, "ini round trip: %s: [%s]\n", what, detail.toPercentEncoding(" =[];#").constData());
    std::abort();
}

QList<QByteArray> splitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf('\n', start);
        const qsizetype end = nl < 0 ? text.size() : nl + 1;
        lines.append(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArray trimmed(QByteArray text)
{
    while (!text.isEmpty() && (isBlank(text.back()) || text.back() == '\n'))
        text.chop(1);
    while (!text.isEmpty() && isBlank(text.front()))
        text.remove(0, 1);
    return text;
}

// The lower-case key name of a key line, or nothing for any other line.
std::optional<QByteArray> keyName(const QByteArray& line)
{
    const QByteArray t = trimmed(line);
    if (t.isEmpty() || t.front() == ';' || t.front() == '#')
        return std::nullopt;
    if (t.front() == '[' && t.indexOf(']') > 0)
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return trimmed(t.left(eq)).toLower();
}

QByteArray lineBreakOf(const QByteArray& line)
{
    if (line.endsWith("\r\n"))
        return "\r\n";
    return line.endsWith('\n') ? "\n" : "";
}

struct Write {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.contains(kMarker))
        return 0;

    // The last bytes choose the writes, so that the corpus steers them: the very
    // last one their count, each one before it a write (section: bits 0-2, key:
    // bits 3-5, value with inner blanks: bit 7).
    static const char* const sections[8] = {"Main", "MAIN", "save", "Proxy", "new one", "s", "Other", "other"};
    static const char* const keys[8] = {"topmost", "TopMost", "0", "1", "user agent", "k", "proxy address", "5"};
    std::vector<Write> writes;
    const std::size_t count = size == 0 ? 1 : 1 + data[size - 1] % 4;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = i + 2 <= size ? data[size - 2 - i] : static_cast<std::uint8_t>(i * 37);
        QByteArray value = kMarker + QByteArray::number(static_cast<qulonglong>(i));
        if (b & 0x80)
            value += " with  blanks inside";
        writes.push_back({sections[b % 8], keys[(b / 8) % 8], value});
    }

    IniFile ini(input);
    QHash<QByteArray, QByteArray> expected;  // "section\nkey" in lower case -> last value
    for (const Write& w : writes) {
        ini.setValue(w.section, w.key, w.value);
        expected.insert(w.section.toLower() + '\n' + w.key.toLower(), w.value);
    }
    const QByteArray output = ini.text();

    const IniFile again(output);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QList<QByteArray> parts = it.key().split('\n');
        if (again.value(parts[0], parts[1]) != it.value())
            fail("value does not read back", it.key() + " -> " + it.value());
    }

    // Walk both texts: an output line is the next input line unchanged, or a
    // written line (replacing the next input line when that is a key line of the
    // same name), or a header or blank line added for a new section. The input's
    // last line may have gained a line break.
    const QList<QByteArray> in = splitLines(input);
    const QList<QByteArray> out = splitLines(output);
    qsizetype i = 0;
    for (const QByteArray& line : out) {
        if (i < in.size()) {
            const bool lastWithoutBreak = i == in.size() - 1 && !in[i].endsWith('\n');
            if (line == in[i] || (lastWithoutBreak && line.startsWith(in[i]) &&
                                  (line.mid(in[i].size()) == "\n" || line.mid(in[i].size()) == "\r\n"))) {
                ++i;
                continue;
            }
        }
        if (line.contains(kMarker)) {
            const std::optional<QByteArray> name = keyName(line);
            if (!name)
                fail("written line is not a key line", line);
            if (i < in.size() && keyName(in[i]) == name) {
                if (in[i].endsWith('\n') && lineBreakOf(line) != lineBreakOf(in[i]))
                    fail("replaced line lost its line break", in[i]);
                ++i;
            }
            continue;
        }
        if (trimmed(line).isEmpty())
            continue;
        bool header = false;
        for (const Write& w : writes)
            header = header || trimmed(line) == QByteArray('[' + w.section + ']');
        if (!header)
            fail("unexpected output line", line);
    }
    if (i != in.size())
        fail("input line lost", in[i]);
    return 0;
}
