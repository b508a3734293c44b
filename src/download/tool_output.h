#pragma once

#include "core/regex_matcher.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <utility>

// What one line of a tool's output changes on the download display; an empty
// field changes nothing.
struct ProgressUpdate {
    std::optional<int> gauge;           // percent, already clamped to 0..100
    std::optional<QString> downloaded;  // the middle panel
    std::optional<QString> total;       // the right panel (wget only)

    friend bool operator==(const ProgressUpdate&, const ProgressUpdate&) = default;
};

// Reads the progress out of wget's and rtmpdump's output lines (the tools run
// under LC_ALL=C, so the lines are the untranslated ones):
// - rtmpdump: "1234.567 kB / 12.34 sec (12.3%)": the amount as printed and the
//   whole percent;
// - wget's total: "Length: 1048576 (1.0M) [...]": the size in MB;
// - wget's dot progress: "  1200K .......... ... 23% 1.03M 3s": the amount in
//   MB (not while it is 0K) and the percent.
// Numbers must be signed 32-bit decimals: a line with any other number changes
// nothing from that number on.
class ToolOutputParser final {
public:
    // `locale` gives the decimal and thousands separators of the MB figures.
    explicit ToolOutputParser(const QLocale& locale);

    ProgressUpdate rtmpdumpLine(const QString& line);
    ProgressUpdate wgetLine(const QString& line);

private:
    // One matcher per expression: each is compiled once, not on every line.
    RegexMatcher m_rtmpProgress;
    RegexMatcher m_wgetLength;
    RegexMatcher m_wgetProgress;
    QLocale m_locale;
};

// The percentage of rtmpdump's closing line "Download may be incomplete
// (downloaded about 99.60%), try resuming", the one figure it prints for sure:
// its progress line comes at most every 200 ms and may never come at all.
std::optional<double> rtmpdumpIncompletePercent(const QString& line);
// The seconds and the percentage of a progress line "1234.567 kB / 12.34 sec
// (12.3%)", as printed (not rounded to whole numbers); nothing when a figure
// is past a double's range.
std::optional<std::pair<double, double>> rtmpdumpSecondsAndPercent(const QString& line);

// `megabytes` with two decimals and thousands separators, at least four
// characters wide, then " MB": 1.00 MB, 1,000.00 MB; 1,50 MB under a locale
// with a decimal comma.
QString formatMegabytes(double megabytes, const QLocale& locale);
