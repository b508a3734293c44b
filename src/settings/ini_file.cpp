#include "settings/ini_file.h"

#include <algorithm>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Only ASCII letters fold: the profile functions compare names that way, and a
// byte of a UTF-8 sequence must never change.
QByteArray asciiLower(QByteArrayView text)
{
    QByteArray out(text.data(), text.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The key name of a key line as the file spells it.
QByteArrayView keyNameOf(QByteArrayView content)
{
    const QByteArrayView line = trimmed(content);
    return trimmed(line.first(line.indexOf('=')));
}

QByteArrayView valueOf(QByteArrayView content)
{
    return trimmed(content.sliced(content.indexOf('=') + 1));
}

}  // namespace

IniFile::IniFile(const QByteArray& text)
{
    m_sections.push_back(Section{.preamble = true, .lines = {}});
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        QByteArray eol;
        if (end < 0) {
            end = text.size();
        } else {
            eol = QByteArrayLiteral("\n");
            if (end > start && text[end - 1] == '\r') {
                --end;
                eol = QByteArrayLiteral("\r\n");
            }
        }
        Line line = parseLine(text.mid(start, end - start), std::move(eol));
        start = end + line.eol.size();
        if (line.kind == Kind::Header)
            m_sections.push_back(Section{});
        m_sections.back().lines.push_back(std::move(line));
    }
}

IniFile::Line IniFile::parseLine(QByteArray content, QByteArray eol)
{
    Line line{.content = std::move(content), .eol = std::move(eol), .kind = Kind::Other, .name = {}};
    const QByteArrayView text = trimmed(line.content);
    if (text.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (text.front() == ';' || text.front() == '#') {
        line.kind = Kind::Comment;
    } else if (const qsizetype close = text.indexOf(']'); text.front() == '[' && close > 0) {
        line.kind = Kind::Header;
        line.name = asciiLower(trimmed(text.sliced(1, close - 1)));
    } else if (text.contains('=')) {
        line.kind = Kind::Key;
        line.name = asciiLower(keyNameOf(text));
    }
    return line;
}

const IniFile::Section* IniFile::findSection(QByteArrayView section) const
{
    const QByteArray wanted = asciiLower(section);
    for (const Section& s : m_sections)
        if (!s.preamble && s.lines.front().name == wanted)
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(QByteArrayView section)
{
    return const_cast<Section*>(std::as_const(*this).findSection(section));
}

std::optional<QByteArray> IniFile::value(QByteArrayView section, QByteArrayView key) const
{
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const QByteArray wanted = asciiLower(key);
    for (const Line& line : s->lines)
        if (line.kind == Kind::Key && line.name == wanted)
            return valueOf(line.content).toByteArray();
    return std::nullopt;
}

QList<std::pair<QByteArray, QByteArray>> IniFile::entries(QByteArrayView section) const
{
    QList<std::pair<QByteArray, QByteArray>> out;
    if (const Section* s = findSection(section))
        for (const Line& line : s->lines)
            if (line.kind == Kind::Key)
                out.append({keyNameOf(line.content).toByteArray(), valueOf(line.content).toByteArray()});
    return out;
}

// New lines follow the file's own convention, judged by its first line break.
QByteArray IniFile::newLineBreak() const
{
    for (const Section& s : m_sections)
        for (const Line& line : s.lines)
            if (!line.eol.isEmpty())
                return line.eol;
    return QByteArrayLiteral("\n");
}

// A last line without a line break gets one before anything is added after it.
void IniFile::terminateLastLine()
{
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        if (s->lines.empty())
            continue;
        if (s->lines.back().eol.isEmpty())
            s->lines.back().eol = newLineBreak();
        return;
    }
}

void IniFile::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    // A line break in a value would start a line of its own, which the next read
    // takes for another key or section.
    if (const auto cut = std::find_if(value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; });
        cut != value.end())
        value = value.first(cut - value.begin());

    const QByteArray eol = newLineBreak();
    Section* s = findSection(section);
    if (!s) {
        terminateLastLine();
        Section& last = m_sections.back();
        const bool fileHasText = m_sections.size() > 1 || !last.lines.empty();
        if (fileHasText && last.lines.back().kind != Kind::Blank)
            last.lines.push_back(parseLine({}, eol));
        QByteArray header = '[' + section.toByteArray() + ']';
        m_sections.push_back(Section{});
        m_sections.back().lines.push_back(parseLine(std::move(header), eol));
        s = &m_sections.back();
    }

    const QByteArray wanted = asciiLower(key);
    for (Line& line : s->lines) {
        if (line.kind == Kind::Key && line.name == wanted) {
            // Keep the file's spelling of the name, as the profile functions do.
            line.content = keyNameOf(line.content).toByteArray() + '=' + value.toByteArray();
            return;
        }
    }

    auto lastKey = std::find_if(s->lines.rbegin(), s->lines.rend(), [](const Line& l) { return l.kind == Kind::Key; });
    const auto at = lastKey == s->lines.rend() ? s->lines.begin() + 1 : lastKey.base();
    if (std::prev(at)->eol.isEmpty())
        std::prev(at)->eol = eol;
    s->lines.insert(at, parseLine(key.toByteArray() + '=' + value.toByteArray(), eol));
}

void IniFile::removeKeys(QByteArrayView section, const std::function<bool(QByteArrayView name)>& which)
{
    if (Section* s = findSection(section))
        std::erase_if(s->lines,
                      [&](const Line& line) { return line.kind == Kind::Key && which(keyNameOf(line.content)); });
}

QByteArray IniFile::text() const
{
    qsizetype size = 0;
    for (const Section& s : m_sections)
        for (const Line& line : s.lines)
            size += line.content.size() + line.eol.size();
    QByteArray out;
    out.reserve(size);
    for (const Section& s : m_sections)
        for (const Line& line : s.lines)
            out += line.content + line.eol;
    return out;
}
