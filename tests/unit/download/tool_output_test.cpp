#include "download/tool_output.h"

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const ProgressUpdate& u, std::ostream* os)
{
    *os << "{gauge " << (u.gauge ? std::to_string(*u.gauge) : std::string("-")) << ", downloaded "
        << (u.downloaded ? u.downloaded->toStdString() : std::string("-")) << ", total "
        << (u.total ? u.total->toStdString() : std::string("-")) << "}";
}

namespace {

using namespace Qt::Literals::StringLiterals;

ProgressUpdate update(std::optional<int> gauge, std::optional<QString> downloaded = {},
                      std::optional<QString> total = {})
{
    return {gauge, std::move(downloaded), std::move(total)};
}

TEST(ToolOutput, RtmpdumpProgressLines)
{
    struct Case {
        QString line;
        ProgressUpdate expected;
    };
    const Case cases[] = {
        {u"1234.567 kB / 12.34 sec (12.3%)"_s, update(12, u"1234.567 kB"_s)},
        {u"0.000 kB / 0.00 sec (0.0%)"_s, update(0, u"0.000 kB"_s)},
        // A stream longer than its announced duration goes past 100%.
        {u"99999.000 kB / 130.00 sec (123.4%)"_s, update(100, u"99999.000 kB"_s)},
        // A percentage that is no 32-bit number changes nothing, not even the amount.
        {u"1.000 kB / 1.00 sec (2147483648.0%)"_s, update({})},
        {u"1.000 kB / 1.00 sec (ab.0%)"_s, update({})},
        {u"Connecting ..."_s, update({})},
        {u"Download may be incomplete (downloaded about 99.60%), try resuming"_s, update({})},
        {QString(), update({})},
        // So many pieces of a progress line that the expression engine gives up:
        // no progress, and no error escapes into the download (found by fuzzing).
        {u"a / ( . "_s.repeated(2600), update({})},
    };
    ToolOutputParser parser(QLocale::c());
    for (const Case& c : cases)
        EXPECT_EQ(parser.rtmpdumpLine(c.line), c.expected) << c.line.left(80).toStdString();
}

TEST(ToolOutput, RtmpdumpsClosingLineSaysHowFarItGot)
{
    const struct {
        QString line;
        std::optional<double> percent;
    } cases[] = {
        {u"Download may be incomplete (downloaded about 99.60%), try resuming"_s, 99.6},
        {u"Download may be incomplete (downloaded about 18.80%), try resuming"_s, 18.8},
        {u"WARNING: Download may be incomplete (downloaded about 0.00%), try resuming"_s, 0.0},
        {u"Download may be incomplete (downloaded about nan%), try resuming"_s, std::nullopt},
        {u"Download may be incomplete (downloaded about 5"_s, std::nullopt},
        {u"Download complete"_s, std::nullopt},
        {u"1234.567 kB / 12.34 sec (12.3%)"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtmpdumpIncompletePercent(c.line), c.percent) << c.line.toStdString();

    using Position = std::optional<std::pair<double, double>>;
    EXPECT_EQ(rtmpdumpSecondsAndPercent(u"141.045 kB / 5.96 sec (98.9%)"_s), Position({5.96, 98.9}));
    EXPECT_EQ(rtmpdumpSecondsAndPercent(u"0.274 kB / 0.00 sec (0.0%)"_s), Position({0.0, 0.0}));
    EXPECT_EQ(rtmpdumpSecondsAndPercent(u"1.000 kB / 1.00 sec (ab.0%)"_s), std::nullopt);
    EXPECT_EQ(rtmpdumpSecondsAndPercent(u"Download complete"_s), std::nullopt);
    // Figures past a double's range say nothing of where the stream is.
    const QString huge(400, u'9');
    EXPECT_EQ(rtmpdumpSecondsAndPercent(u"1.000 kB / "_s + huge + u" sec (50.0%)"_s), std::nullopt);
    EXPECT_EQ(rtmpdumpSecondsAndPercent(u"1.000 kB / 5.00 sec ("_s + huge + u"%)"_s), std::nullopt);
}

TEST(ToolOutput, WgetLengthAndDotProgressLines)
{
    struct Case {
        QString line;
        ProgressUpdate expected;
    };
    const Case cases[] = {
        {u"Length: 1048576 (1.0M) [application/octet-stream]"_s, update({}, {}, u"1.00 MB"_s)},
        {u"Length: 1048576000 (1000M) [video/x-flv]"_s, update({}, {}, u"1,000.00 MB"_s)},
        {u"Length: 1073741824 (1.0G) [application/octet-stream]"_s, update({}, {}, u"1,024.00 MB"_s)},
        // Too big for a 32-bit number: the panel keeps what it shows.
        {u"Length: 2147483648 (2.0G) [application/octet-stream]"_s, update({})},
        {u"Length: unspecified [text/html]"_s, update({})},
        {u"  1200K .......... .......... .......... .......... .......... 23% 1.03M 3s"_s,
         update(23, u"1.17 MB"_s)},
        // 0K: the gauge moves, the amount is left alone.
        {u"     0K .......... .......... .......... .......... ..........  4%  180K 5s"_s, update(4)},
        {u"  1024K .......... ....                                       100% 5.16M=0.2s"_s,
         update(100, u"1.00 MB"_s)},
        {u"2097152K .......... .......... .......... .......... .......... 50% 9.99M 1m"_s,
         update(50, u"2,048.00 MB"_s)},
        // The amount is no 32-bit number: the line ends there, the percent is not read.
        {u"  2147483648K .......... 60% 1M 1s"_s, update({})},
        {u"Saving to: \u2018clip.flv\u2019"_s, update({})},
        {u"HTTP request sent, awaiting response... 200 OK"_s, update({})},
    };
    ToolOutputParser parser(QLocale::c());
    for (const Case& c : cases)
        EXPECT_EQ(parser.wgetLine(c.line), c.expected) << c.line.toStdString();
}

TEST(ToolOutput, MegabytesFollowTheLocaleSeparators)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale german(QLocale::German, QLocale::Germany);

    EXPECT_EQ(formatMegabytes(1.0, english), u"1.00 MB"_s);
    EXPECT_EQ(formatMegabytes(1000.0, english), u"1,000.00 MB"_s);
    EXPECT_EQ(formatMegabytes(1000.0, QLocale::c()), u"1,000.00 MB"_s);
    EXPECT_EQ(formatMegabytes(1.5, german), u"1,50 MB"_s);
    EXPECT_EQ(formatMegabytes(1000.0, german), u"1.000,00 MB"_s);
    EXPECT_EQ(formatMegabytes(0.004, english), u"0.00 MB"_s);

    ToolOutputParser parser(russian);
    const ProgressUpdate progress = parser.wgetLine(u"  1536K .......... .......... 40% 1M 1s"_s);
    ASSERT_TRUE(progress.downloaded);
    EXPECT_EQ(*progress.downloaded, u"1,50 MB"_s);
    const ProgressUpdate total = parser.wgetLine(u"Length: 1048576000 (1000M) [video/mp4]"_s);
    ASSERT_TRUE(total.total);
    // Russian groups thousands with a no-break space.
    EXPECT_EQ(*total.total, u"1\u00a0000,00 MB"_s);
}

}  // namespace
