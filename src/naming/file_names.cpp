#include "naming/file_names.h"

#include "core/regex_matcher.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kFlv = QStringLiteral(".flv");

// What Safe_file_name leaves for the name without its extension: room for the
// ".flv" (or ".mp4") it keeps, or that the download appends to a name without one.
constexpr qsizetype kMaxStemBytes = kMaxFileNameBytes - 4;

QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes)
        return text;
    qsizetype cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of a character.
    while (cut > 0 && (static_cast<unsigned char>(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(utf8.left(cut));
}

}  // namespace

QString Safe_file_name(const QString& name)
{
    return Safe_file_name(name, kFlv);
}

QString Safe_file_name(const QString& name, const QString& extension)
{
    QString stem = name;
    QString kept;
    const QString own = fileExtension(stem);
    if (own == kFlv || own == extension) {
        stem = Cut_ends(stem, 0, static_cast<int>(own.size()));
        kept = extension;
    }
    stem = trimBlanksAndControls(stem);

    // The backslash and the control characters are not in the classic set: a
    // backslash must not survive into a name, NUL is, beside '/', the one byte
    // a Linux file name cannot hold, and a tab or a line break from a title
    // makes a name that no shell or file chooser shows as it is.
    RegexMatcher matcher(QStringLiteral(R"re(([\s\x00-\x1f\x7f-\x9f:?\\/.,"*=><|]|(&#\d{1,6};)))re"),
                         RegexMatcher::CaseInsensitive | RegexMatcher::MultiLine);
    matcher.setSubject(stem);
    matcher.replaceAll(QStringLiteral("_"));
    matcher.setExpression(QStringLiteral("_{2,}"));
    matcher.replaceAll(QStringLiteral("_"));
    matcher.setExpression(QStringLiteral("(_-_)*"));
    matcher.replaceAll(QStringLiteral("-"));

    return cutToUtf8Bytes(matcher.subject(), kMaxStemBytes) + kept;
}

QString Join_save_path(const QString& fileName, const QString& fieldText)
{
    if (fieldText.isEmpty())
        return fileName;
    if (fieldText.endsWith(QLatin1Char('/')))
        return fieldText + fileName;
    return directoryPart(fieldText) + fileName;
}

QString Resolve_save_folder(const QString& folder, const QString& base, const QString& fallback)
{
    QString resolved = folder.isEmpty() ? fallback : QDir(base).absoluteFilePath(folder);
    resolved = QDir::cleanPath(resolved);
    if (!resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return resolved;
}

QString Numbered_file_path(const QString& path, int number, qsizetype maxBytes)
{
    const QString name = fileNamePart(path);
    if (number <= 1 && name.toUtf8().size() <= maxBytes)
        return path;
    const QString folder = directoryPart(path);
    const QString extension = fileExtension(name);
    const QString stem = name.left(name.size() - extension.size());
    const QString suffix = (number <= 1 ? QString() : QStringLiteral(" (%1)").arg(number)) + extension;
    const qsizetype room = qMax<qsizetype>(maxBytes - suffix.toUtf8().size(), 0);
    return folder + cutToUtf8Bytes(stem, room) + suffix;
}

QString Unused_file_path(const QString& path)
{
    for (int number = 1;; ++number) {
        const QString candidate = Numbered_file_path(path, number);
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
}

QString Add_extension(const QString& name, const QString& extension)
{
    if (fileExtension(name) == extension)
        return name;
    return name + extension;
}

QString Cut_ends(const QString& text, int head, int tail)
{
    QString result = text.mid(qMax(head, 0));
    result.chop(qMax(tail, 0));
    return result;
}

QString Repeat_string(const QString& text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

QString fileExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || name.indexOf(QLatin1Char('/'), dot) >= 0)
        return {};
    return name.mid(dot);
}

QString directoryPart(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString fileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderChoiceText(const QString& folder, const QString& fieldText, bool preserveFileName)
{
    QString text = folder;
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    if (preserveFileName)
        text += fileNamePart(fieldText);
    return text;
}

QString trimBlanksAndControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}
