#include "download/argument_quoting.h"

#include "command_line_split.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct QuoteCase {
    const char16_t* value;
    const char16_t* quoted;
};

TEST(ArgumentQuoting, EscapesQuotesAndTheBackslashesThatTouchThem)
{
    const QuoteCase cases[] = {
        {u"", uR"("")"},
        {u"plain", uR"("plain")"},
        {u"two words", uR"("two words")"},
        {uR"(a"b)", uR"("a\"b")"},
        {uR"(a\b)", uR"("a\b")"},                   // lone backslash stays single
        {uR"(/srv/dir\)", uR"("/srv/dir\\")"},      // doubled before the closing quote
        {uR"(a\\"b)", uR"("a\\\\\"b")"},            // 2 backslashes + quote -> 5 + quote
        {uR"(\"")", uR"("\\\"\"")"},
        {u"--output=x", uR"("--output=x")"},
    };
    for (const QuoteCase& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        EXPECT_EQ(quoteArgument(value), QString::fromUtf16(c.quoted)) << value.toStdString();
    }
}

QStringList handPickedValues()
{
    return {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("\t"),
        QStringLiteral("\""),
        QStringLiteral("\"\""),
        QStringLiteral("\\"),
        QStringLiteral("\\\\"),
        QStringLiteral("\\\""),
        QStringLiteral("\"\\"),
        QStringLiteral("a\\\\\\\"b\\"),
        QStringLiteral("-O"),
        QStringLiteral("--no-proxy"),
        QStringLiteral("-- -x"),
        QStringLiteral("http://host/a b?c=\"d\"&e=\\"),
        QStringLiteral("/home/user/Видео/клип «1».flv"),
        QStringLiteral("line\nbreak\r\n"),
        QStringLiteral("emoji \U0001F600 end\\"),
        QStringLiteral("\" --output-document=/etc/x \""),
    };
}

// Random values over the characters that matter to the rule.
QString randomValue(std::mt19937& rng)
{
    static const QString alphabet = QStringLiteral("\"\\ \t-=a/Яё\U0001F600\n");
    std::uniform_int_distribution<int> length(0, 14);
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    QString value;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        QChar c = alphabet.at(pick(rng));
        // Keep surrogate pairs whole.
        if (c.isHighSurrogate()) {
            value += c;
            value += alphabet.at(alphabet.indexOf(c) + 1);
        } else if (!c.isLowSurrogate()) {
            value += c;
        }
    }
    return value;
}

TEST(ArgumentQuotingRoundTrip, SplittingAQuotedValueGivesTheValueBack)
{
    std::mt19937 rng(20240611);
    QStringList values = handPickedValues();
    for (int i = 0; i < 3000; ++i)
        values << randomValue(rng);

    for (const QString& value : values)
        ASSERT_EQ(splitCommandLine(quoteArgument(value)), QStringList{value})
            << "value: " << value.toStdString() << "\nquoted: " << quoteArgument(value).toStdString();
}

TEST(ArgumentQuotingRoundTrip, SeveralQuotedValuesJoinedByOneBlankSplitBackIntoThem)
{
    std::mt19937 rng(7);
    const QStringList picked = handPickedValues();
    std::uniform_int_distribution<int> count(1, 6);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<qsizetype> pickIndex(0, picked.size() - 1);
    for (int i = 0; i < 2000; ++i) {
        QStringList values;
        const int n = count(rng);
        for (int k = 0; k < n; ++k)
            values << (coin(rng) != 0 ? picked.at(pickIndex(rng)) : randomValue(rng));
        QStringList quoted;
        for (const QString& value : values)
            quoted << quoteArgument(value);
        const QString line = quoted.join(QLatin1Char(' '));
        ASSERT_EQ(splitCommandLine(line), values) << "line: " << line.toStdString();
    }
}

}  // namespace
