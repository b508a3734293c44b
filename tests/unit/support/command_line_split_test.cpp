/*
 * Checks splitCommandLine against a table of command lines and the arguments expected from each,
 * turning every case into a QStringList and comparing whole lists.
 */
#include "command_line_split.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One case: the raw line and the arguments it must split into; an empty argv means the line yields
// no arguments at all.
struct SplitCase {
    const char16_t* line;
    std::vector<const char16_t*> argv;
};

TEST(CommandLineSplitting, FollowsTheWindowsArgumentRule)
{
    // The rule's classic examples, plus blanks and empty arguments.
    const SplitCase cases[] = {
        {uR"("abc" d e)", {u"abc", u"d", u"e"}},
        {uR"(a\\\b d"e f"g h)", {uR"(a\\\b)", u"de fg", u"h"}},
        {uR"(a\\\"b c d)", {uR"(a\"b)", u"c", u"d"}},
        {uR"(a\\\\"b c" d e)", {uR"(a\\b c)", u"d", u"e"}},
        {uR"(a"b"" c d)", {uR"(ab" c d)"}},
        {u"  \t lead  trail \t ", {u"lead", u"trail"}},
        {uR"("" x "")", {u"", u"x", u""}},
        {uR"(-e http_proxy="http://h:1")", {u"-e", u"http_proxy=http://h:1"}},
        {uR"("unterminated arg)", {u"unterminated arg"}},
        {u"", {}},
        {u"   ", {}},
    };
    for (const SplitCase& c : cases) {
        QStringList expected;
        for (const char16_t* arg : c.argv)
            expected << QString::fromUtf16(arg);
        // The streamed text labels a failure with the input line that produced it.
        EXPECT_EQ(splitCommandLine(QString::fromUtf16(c.line)), expected)
            << QString::fromUtf16(c.line).toStdString();
    }
}

}  // namespace
