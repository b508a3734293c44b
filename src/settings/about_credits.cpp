#include "settings/about_credits.h"

#include "core/regex_matcher.h"

namespace {

// The tool's name, maybe run on by more letters ("RTMPDump"), blanks, an optional
// "v", then the version.
QString versionAfterName(const QString& tool)
{
    QString name;
    for (const QChar c : tool) {  // tool names are plain words; keep any other character literal
        if (!c.isLetterOrNumber())
            name += QLatin1Char('\\');
        name += c;
    }
    return name + QStringLiteral("\\S*[ \\t]+v?");
}

const QLatin1String kVersion("(\\d+(?:\\.\\d+)*)");

}  // namespace

QString toolVersionFromOutput(const QString& output, const QString& tool)
{
    RegexMatcher matcher(versionAfterName(tool) + kVersion, RegexMatcher::CaseInsensitive);
    matcher.setSubject(output);
    return matcher.match() ? matcher.group(1) : QString();
}

QString creditWithVersion(const QString& line, const QString& tool, const QString& version)
{
    if (version.isEmpty())
        return line;
    RegexMatcher matcher(QStringLiteral("^(.*?") + versionAfterName(tool) + QStringLiteral(")") + kVersion +
                             QStringLiteral("(.*)$"),
                         RegexMatcher::CaseInsensitive | RegexMatcher::DotAll);
    matcher.setSubject(line);
    if (!matcher.match())
        return line;
    return matcher.group(1) + version + matcher.group(3);
}
