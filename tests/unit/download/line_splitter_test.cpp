#include "download/line_splitter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

void PrintTo(const OutputLine& line, std::ostream* os)
{
    *os << (line.type == otEntireLine ? "E:" : "B:") << '"' << line.text.toStdString() << '"';
}

namespace {

OutputLine entire(const char* text)
{
    return {QString::fromUtf8(text), otEntireLine};
}

OutputLine beginning(const char* text)
{
    return {QString::fromUtf8(text), otBeginningOfLine};
}

std::vector<OutputLine> feedAll(const std::vector<QByteArray>& reads)
{
    LineSplitter splitter;
    std::vector<OutputLine> out;
    for (const QByteArray& read : reads)
        splitter.feed(read, out);
    return out;
}

std::vector<OutputLine> entireOnly(const std::vector<OutputLine>& lines)
{
    std::vector<OutputLine> out;
    for (const OutputLine& line : lines)
        if (line.type == otEntireLine)
            out.push_back(line);
    return out;
}

struct Case {
    const char* name;
    QByteArray bytes;
    std::vector<OutputLine> entireLines;
    QString unfinished;  // the text of a line that has not ended, empty if none
};

std::vector<Case> cases()
{
    using namespace Qt::Literals::StringLiterals;
    return {
        {"lf", "one\ntwo\n"_ba, {entire("one"), entire("two")}, {}},
        {"crlf", "one\r\ntwo\r\n"_ba, {entire("one"), entire("two")}, {}},
        {"cr only, as rtmpdump rewrites its progress line",
         "1.0 kB / 0.1 sec (1.2%)\r2.0 kB / 0.2 sec (2.4%)\r"_ba,
         {entire("1.0 kB / 0.1 sec (1.2%)"), entire("2.0 kB / 0.2 sec (2.4%)")}, {}},
        {"empty lines are kept", "\n\r\n\ra\n\n"_ba,
         {entire(""), entire(""), entire(""), entire("a"), entire("")}, {}},
        {"lf cr is two line ends", "a\n\rb\r"_ba, {entire("a"), entire(""), entire("b")}, {}},
        {"nul bytes dropped", QByteArray("\0a\0b\0\n\0\0c\n", 10), {entire("ab"), entire("c")}, {}},
        {"unfinished last line", "done\nLength: 10"_ba, {entire("done")}, u"Length: 10"_s},
        {"utf-8", "Сохранение в: «клип.flv»\n"_ba, {entire("Сохранение в: «клип.flv»")}, {}},
        {"mixed", "a\r\nb\rc\nd"_ba, {entire("a"), entire("b"), entire("c")}, u"d"_s},
    };
}

TEST(LineSplitter, OneReadGivesTheLinesThenTheUnfinishedRest)
{
    for (const Case& c : cases()) {
        std::vector<OutputLine> expected = c.entireLines;
        if (!c.unfinished.isEmpty())
            expected.push_back({c.unfinished, otBeginningOfLine});
        EXPECT_EQ(feedAll({c.bytes}), expected) << c.name;
    }
}

// The reads of a pipe fall anywhere: the finished lines must not depend on it,
// every unfinished delivery must be the start of the line that follows, and the
// last unfinished text must come through.
void checkSplitAnywhere(const Case& c, const std::vector<QByteArray>& reads, const std::string& where)
{
    const std::vector<OutputLine> out = feedAll(reads);
    EXPECT_EQ(entireOnly(out), c.entireLines) << c.name << " " << where;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].type != otBeginningOfLine)
            continue;
        EXPECT_FALSE(out[i].text.isEmpty()) << c.name << " " << where;
        const QString next = i + 1 < out.size() ? out[i + 1].text : c.unfinished;
        EXPECT_TRUE(next.startsWith(out[i].text))
            << c.name << " " << where << ": " << out[i].text.toStdString() << " then " << next.toStdString();
    }
    if (!c.unfinished.isEmpty()) {
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), (OutputLine{c.unfinished, otBeginningOfLine})) << c.name << " " << where;
    }
}

TEST(LineSplitter, ReadBoundaryAtEveryPosition)
{
    for (const Case& c : cases()) {
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut)
            checkSplitAnywhere(c, {c.bytes.left(cut), c.bytes.mid(cut)}, "cut at " + std::to_string(cut));
        std::vector<QByteArray> bytewise;
        for (const char byte : c.bytes)
            bytewise.emplace_back(1, byte);
        checkSplitAnywhere(c, bytewise, "byte by byte");
    }
}

TEST(LineSplitter, CrEndingOneReadAndLfStartingTheNextAreOneLineEnd)
{
    EXPECT_EQ(feedAll({"a\r", "\nb\n"}), (std::vector{entire("a"), entire("b")}));
    // A CR delivers its line at once: rtmpdump's progress must not wait for the next read.
    LineSplitter splitter;
    std::vector<OutputLine> out;
    splitter.feed("12.3%\r", out);
    EXPECT_EQ(out, (std::vector{entire("12.3%")}));
    // A CR at the end of a read followed by another CR is an empty line.
    EXPECT_EQ(feedAll({"a\r", "\r"}), (std::vector{entire("a"), entire("")}));
    // The pairing only reaches across one read boundary.
    EXPECT_EQ(feedAll({"a\r", "b", "\n"}),
              (std::vector{entire("a"), beginning("b"), entire("b")}));
}

TEST(LineSplitter, UnfinishedLineIsDeliveredFromItsStartEachTimeItGrows)
{
    EXPECT_EQ(feedAll({"Len", "gth: 5", "", QByteArray(1, '\0'), " bytes\nnext"}),
              (std::vector{beginning("Len"), beginning("Length: 5"), entire("Length: 5 bytes"),
                           beginning("next")}));
}

TEST(LineSplitter, UnfinishedDeliveryHoldsBackAHalfCharacter)
{
    // "я" is D1 8F; "€" is E2 82 AC.
    EXPECT_EQ(feedAll({"x\xD1", "\x8F\n"}), (std::vector{beginning("x"), entire("xя")}));
    EXPECT_EQ(feedAll({"\xE2\x82", "\xAC!"}), (std::vector{beginning("€!")}));
}

TEST(LineSplitter, ResetForgetsThePreviousRun)
{
    LineSplitter splitter;
    std::vector<OutputLine> out;
    splitter.feed("half\r", out);
    splitter.feed("rest", out);
    splitter.reset();
    out.clear();
    splitter.feed("\nnew\n", out);
    EXPECT_EQ(out, (std::vector{entire(""), entire("new")}));
}

}  // namespace
