#include "download/tool_output.h"

#include "core/app_error.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The expressions are matched as they are, case-sensitive and without options.
const QString& rtmpProgressExpression()
{
    static const QString expression = QStringLiteral(R"(^(.+)\s/.+\((.*)\..+\)$)");
    return expression;
}

const QString& wgetLengthExpression()
{
    static const QString expression = QStringLiteral(R"(^\w{6}:\s(\d{1,})\s.+$)");
    return expression;
}

const QString& wgetProgressExpression()
{
    static const QString expression = QStringLiteral(R"(([0-9]+)K.+\s(.*)%.+$)");
    return expression;
}

std::optional<int> toInt32(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int clampPercent(int value)
{
    return std::clamp(value, 0, 100);
}

// A long line of many pieces of a progress line (a tool prints what the server
// sent, such as metadata or a redirect address) can run the expression engine
// into its limits. Such a line shows no progress; it is no error of the download.
bool matches(RegexMatcher& matcher, const QString& line)
{
    matcher.setSubject(line);
    try {
        return matcher.match();
    } catch (const AppError&) {
        return false;
    }
}

}  // namespace

ToolOutputParser::ToolOutputParser(const QLocale& locale)
    : m_rtmpProgress(rtmpProgressExpression()),
      m_wgetLength(wgetLengthExpression()),
      m_wgetProgress(wgetProgressExpression()),
      m_locale(locale)
{
}

ProgressUpdate ToolOutputParser::rtmpdumpLine(const QString& line)
{
    ProgressUpdate update;
    if (!matches(m_rtmpProgress, line))
        return update;
    const auto percent = toInt32(m_rtmpProgress.group(2));
    if (!percent)
        return update;
    update.gauge = clampPercent(*percent);
    update.downloaded = m_rtmpProgress.group(1);
    return update;
}

ProgressUpdate ToolOutputParser::wgetLine(const QString& line)
{
    ProgressUpdate update;
    if (matches(m_wgetLength, line)) {
        const auto bytes = toInt32(m_wgetLength.group(1));
        if (!bytes)
            return update;
        update.total = formatMegabytes(*bytes / 1048576.0, m_locale);
    }
    if (matches(m_wgetProgress, line)) {
        const auto kilobytes = toInt32(m_wgetProgress.group(1));
        if (!kilobytes)
            return update;
        if (*kilobytes != 0)
            update.downloaded = formatMegabytes(*kilobytes / 1024.0, m_locale);
        const auto percent = toInt32(m_wgetProgress.group(2));
        if (!percent)
            return update;
        update.gauge = clampPercent(*percent);
    }
    return update;
}

QString formatMegabytes(double megabytes, const QLocale& locale)
{
    // Thousands separators always, also under the C locale, which leaves them out by default.
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(megabytes, 'f', 2).rightJustified(4) + QStringLiteral(" MB");
}

std::optional<double> rtmpdumpIncompletePercent(const QString& line)
{
    static const QLatin1String opening("Download may be incomplete (downloaded about ");
    const qsizetype at = line.indexOf(opening);
    if (at < 0)
        return std::nullopt;
    const qsizetype begin = at + opening.size();
    const qsizetype end = line.indexOf(QLatin1Char('%'), begin);
    if (end < 0)
        return std::nullopt;
    bool ok = false;
    const double percent = line.mid(begin, end - begin).toDouble(&ok);
    return ok && std::isfinite(percent) ? std::optional<double>(percent) : std::nullopt;
}

std::optional<std::pair<double, double>> rtmpdumpSecondsAndPercent(const QString& line)
{
    static const QRegularExpression progress(QStringLiteral(R"(/\s*(\d+(?:\.\d+)?) sec \((\d+(?:\.\d+)?)%\)\s*$)"));
    const QRegularExpressionMatch match = progress.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const double seconds = match.captured(1).toDouble();
    const double percent = match.captured(2).toDouble();
    if (!std::isfinite(seconds) || !std::isfinite(percent))
        return std::nullopt;  // digits past a double's range
    return std::pair{seconds, percent};
}
