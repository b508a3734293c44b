#include "core/link_classifier.h"

#include "core/regex_matcher.h"

LinkMatch classifyTypedLink(const LinkPatternTable& table, const QString& text)
{
    if (text.isEmpty())
        return {};
    RegexMatcher matcher;
    matcher.setSubject(text);
    for (qsizetype i = 0; i < table.count(); ++i) {
        matcher.setExpression(table.expression(i));
        if (matcher.match())
            return {i, table.name(i), table.expression(i)};
    }
    return {};
}

LinkMatch classifyClipboardText(RegexMatcher& matcher, const LinkPatternTable& table,
                                const SniffedKinds& sniffed, const QString& text)
{
    if (text.isEmpty())
        return {};
    matcher.setSubject(text);
    for (qsizetype j = 0; j < sniffed.count(); ++j) {
        const QString expression = table.expressionOf(sniffed.at(j));
        matcher.setExpression(expression);
        if (matcher.match())
            return {j, sniffed.at(j), expression};
    }
    return {};
}

QString typedLinkDebugText(const LinkMatch& match, const QString& subject)
{
    // One pass of arg(): a '%' in the subject or the expression stays as it is.
    return QStringLiteral("DEBUG: Check_link() regexp result: <%1>\r\nSubject: <%2>\r\nRegEx: <%3>")
        .arg(QString::number(match.index), subject, match.expression);
}

QString clipboardLinkDebugText(const LinkMatch& match, const QString& subject)
{
    return QStringLiteral("DEBUG: Check_is_clipboard_link() regexp result: <%1>\r\nSubject: <%2>\r\n")
               .arg(QString::number(match.index), subject) +
           match.expression;
}

QString Extract_track_id(const QString& text)
{
    RegexMatcher matcher(QStringLiteral(R"re([=/]([a-z0-9]{25,35})(?:\.|\&)?)re"));
    matcher.setSubject(text);
    return matcher.match() ? matcher.group(1) : QString();
}
