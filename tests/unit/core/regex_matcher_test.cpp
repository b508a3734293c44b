#include "core/app_error.h"
#include "core/regex_matcher.h"

#include "qstring_printing.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace {

using Opt = RegexMatcher::Option;

struct OptionCase {
    const char* what;
    const char* expression;
    const char* subject;
    RegexMatcher::Options options;
    bool matches;
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.what;
}

class MatcherOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(MatcherOptions, DecideWhatMatches)
{
    const OptionCase& c = GetParam();
    RegexMatcher m(QString::fromUtf8(c.expression), c.options);
    m.setSubject(QString::fromUtf8(c.subject));
    EXPECT_EQ(m.match(), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatcherOptions,
    ::testing::Values(
        // Without options: case-sensitive, ^ and $ for the whole subject, . stops at line breaks.
        OptionCase{"case sensitive", "abc", "ABC", Opt::NoOptions, false},
        OptionCase{"caseless", "abc", "ABC", Opt::CaseInsensitive, true},
        OptionCase{"caseless Cyrillic", "привет", "ПРИВЕТ", Opt::CaseInsensitive, true},
        OptionCase{"anchors whole subject", "^b$", "a\nb\nc", Opt::NoOptions, false},
        OptionCase{"multi-line", "^b$", "a\nb\nc", Opt::MultiLine, true},
        OptionCase{"dot stops at LF", "a.b", "a\nb", Opt::NoOptions, false},
        OptionCase{"dot-all", "a.b", "a\nb", Opt::DotAll, true},
        OptionCase{"blanks count", "a b # note", "ab", Opt::NoOptions, false},
        OptionCase{"extended", "a b # note", "ab", Opt::Extended, true},
        // Newline convention "any".
        OptionCase{"CR ends a line", "^b$", "a\rb\r\nc", Opt::MultiLine, true},
        OptionCase{"dot stops at CR", "a.b", "a\rb", Opt::NoOptions, false},
        OptionCase{"dot stops at U+2028", "a.b", "a\u2028b", Opt::NoOptions, false},
        OptionCase{"$ before a final CR LF", "x$", "x\r\n", Opt::NoOptions, true},
        OptionCase{"$ not before an inner break", "x$", "x\ny", Opt::NoOptions, false},
        // Empty matches are never accepted.
        OptionCase{"only an empty match", "a*", "bbb", Opt::NoOptions, false},
        OptionCase{"non-empty later", "a*", "bba", Opt::NoOptions, true}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(Matcher, CaptureGroups)
{
    RegexMatcher m(QStringLiteral("(a)|(b)(x)?"));
    m.setSubject(QStringLiteral("zzbq"));
    ASSERT_TRUE(m.match());
    EXPECT_EQ(m.groupCount(), 3);
    EXPECT_EQ(m.group(0), QStringLiteral("b"));
    EXPECT_EQ(m.group(1), QString());  // did not take part
    EXPECT_EQ(m.group(2), QStringLiteral("b"));
    EXPECT_EQ(m.group(3), QString());
    EXPECT_EQ(m.group(4), QString());  // does not exist
    EXPECT_EQ(m.group(-1), QString());

    // Groups are characters, not bytes of UTF-8.
    m.setExpression(QStringLiteral("м(.)р"));
    m.setSubject(QStringLiteral("всем мир"));
    ASSERT_TRUE(m.match());
    EXPECT_EQ(m.group(1), QStringLiteral("и"));

    // A new subject forgets the last match.
    m.setSubject(QStringLiteral("мир"));
    EXPECT_EQ(m.group(0), QString());
}

TEST(Matcher, MatchAgainWalksThroughTheSubject)
{
    RegexMatcher m(QStringLiteral("\\d+"));
    m.setSubject(QStringLiteral("a1b22c333"));
    EXPECT_FALSE(m.matchAgain());  // nothing before it
    QStringList found;
    for (bool ok = m.match(); ok; ok = m.matchAgain())
        found << m.group(0);
    EXPECT_EQ(found, QStringList({QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("333")}));
    EXPECT_EQ(m.group(0), QString());
}

TEST(Matcher, ReplaceAll)
{
    RegexMatcher m(QStringLiteral("\\s+"));
    m.setSubject(QStringLiteral("  Привет  мир \t!"));
    EXPECT_EQ(m.replaceAll(QStringLiteral("$1_")), 3);
    EXPECT_EQ(m.subject(), QStringLiteral("$1_Привет$1_мир$1_!"));  // replacement taken literally

    m.setSubject(QStringLiteral("none"));
    EXPECT_EQ(m.replaceAll(QStringLiteral("_")), 0);
    EXPECT_EQ(m.subject(), QStringLiteral("none"));

    // A pattern that could match empty replaces only its non-empty matches.
    m.setExpression(QStringLiteral("(_-_)*"));
    m.setSubject(QStringLiteral("x_-__-_y_-_z"));
    EXPECT_EQ(m.replaceAll(QStringLiteral("-")), 2);
    EXPECT_EQ(m.subject(), QStringLiteral("x-y-z"));
}

TEST(Matcher, NewExpressionOrOptionsTakeEffect)
{
    RegexMatcher m(QStringLiteral("abc"));
    m.setSubject(QStringLiteral("ABC"));
    EXPECT_FALSE(m.match());
    m.setOptions(Opt::CaseInsensitive);
    EXPECT_TRUE(m.match());
    // Setting the expression it already holds keeps the code and the last match.
    m.setExpression(QStringLiteral("abc"));
    EXPECT_EQ(m.group(0), QStringLiteral("ABC"));
    m.setExpression(QStringLiteral("ab"));
    EXPECT_EQ(m.group(0), QString());
    ASSERT_TRUE(m.match());
    EXPECT_EQ(m.group(0), QStringLiteral("AB"));
    m.setOptions(Opt::NoOptions);
    EXPECT_FALSE(m.match());
}

TEST(Matcher, EmptyExpressionIsRefused)
{
    RegexMatcher m;
    m.setSubject(QStringLiteral("text"));
    try {
        m.match();
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("RegexMatcher.Compile() - Please specify a regular expression first"));
    }
}

TEST(Matcher, CompileErrorNamesOffsetAndReason)
{
    struct Case {
        const char* expression;
        const char* message;
    };
    const Case cases[] = {
        {"a(b", "RegexMatcher.Compile() - Error in regex at offset 3: missing closing parenthesis"},
        {"a[b", "RegexMatcher.Compile() - Error in regex at offset 3: missing terminating ] for character class"},
        {"*a", "RegexMatcher.Compile() - Error in regex at offset 0: quantifier does not follow a repeatable item"},
        // The offset counts characters of the expression, not bytes.
        {"жж(", "RegexMatcher.Compile() - Error in regex at offset 3: missing closing parenthesis"},
        // \C could end a match inside a character.
        {"a\\C", "RegexMatcher.Compile() - Error in regex at offset 3: using \\C is disabled by the application"},
    };
    for (const Case& c : cases) {
        RegexMatcher m(QString::fromUtf8(c.expression));
        m.setSubject(QStringLiteral("abc"));
        try {
            m.match();
            ADD_FAILURE() << c.expression << ": no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // The error stays until the expression changes; then the matcher works again.
        EXPECT_THROW(m.match(), AppError);
        m.setExpression(QStringLiteral("b"));
        EXPECT_TRUE(m.match());
    }
}

TEST(Matcher, PathologicalSearchesEndWithAnError)
{
    struct Case {
        const char* what;
        QString expression;
        QString subject;
        const char* reason;
    };
    const Case cases[] = {
        {"nested quantifiers", QStringLiteral("(a+)+$"), QString(30, QLatin1Char('a')) + QLatin1Char('b'),
         "match limit exceeded"},
        {"alternation", QStringLiteral("^(a|a)*$"), QString(40, QLatin1Char('a')) + QLatin1Char('!'),
         "match limit exceeded"},
        {"deep backtracking over a megabyte", QStringLiteral("^(?:a|b)*$"),
         QString(1 << 20, QLatin1Char('a')) + QLatin1Char('!'), "depth limit exceeded"},
    };
    for (const Case& c : cases) {
        RegexMatcher m(c.expression);
        m.setSubject(c.subject);
        try {
            m.match();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("RegexMatcher.Match() - Error while matching: ")))
                << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << c.what << ": " << e.what();
        }
    }
}

TEST(Matcher, MegabyteExpressionIsACompileError)
{
    RegexMatcher m(QString(1 << 20, QLatin1Char('a')));
    m.setSubject(QStringLiteral("aaa"));
    try {
        m.match();
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("regular expression is too large"))) << e.what();
    }
}

}  // namespace
