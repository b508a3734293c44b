#include "download/link_batch.h"

#include "qstring_printing.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// A stand-in for the pattern table: links of this test's one host.
bool isLink(const QString& word)
{
    return word.startsWith(u"https://rutube.ru/video/"_s);
}

QString video(int n)
{
    return u"https://rutube.ru/video/"_s + QString::number(n) + u'/';
}

TEST(LinkListLines, BlankLinesCommentsAndLineEndsAreLeftOut)
{
    const struct {
        const char* what;
        QString text;
        QStringList lines;
    } cases[] = {
        {"Linux line ends", u"a\nb\n"_s, {u"a"_s, u"b"_s}},
        {"Windows line ends", u"a\r\nb\r\n"_s, {u"a"_s, u"b"_s}},
        {"no line end after the last", u"a\nb"_s, {u"a"_s, u"b"_s}},
        {"blank lines and blanks at the ends", u"\n  a \t\n\r\n \n\tb\n\n"_s, {u"a"_s, u"b"_s}},
        {"comments, also indented", u"# mine\na\n   # later\nb # not a comment\n"_s, {u"a"_s, u"b # not a comment"_s}},
        {"nothing", QString(), {}},
        {"only comments and blanks", u"#\n \n# x\r\n"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linkListLines(c.text), c.lines);
    }
}

TEST(LinkBatch, LinksInOrderDuplicatesCountedAndLinesWithoutALinkNamed)
{
    const QString text = u"# my list\r\n"_s + video(1) + u"\r\n\r\n"_s +  // a comment, a link, a blank line
                         u"not a link\r\n"_s +
                         video(2) + u"  "_s + video(3) + u"\r\n"_s +    // two on a line
                         u"Title of four:\t"_s + video(4) + u"\r\n"_s +  // a title copied with its link
                         video(2) + u"\r\n"_s +                          // met before in the text
                         video(9) + u"\r\n"_s +                          // already in the queue
                         u"ftp://elsewhere/x.flv\r\n"_s;
    const LinkBatch batch = sortLinkBatch(text, isLink, {video(9)});
    EXPECT_EQ(batch.links, (QStringList{video(1), video(2), video(3), video(4)}));
    EXPECT_EQ(batch.duplicates, 2);
    EXPECT_EQ(batch.notLinks, (QStringList{u"not a link"_s, u"ftp://elsewhere/x.flv"_s}));

    const LinkBatch empty = sortLinkBatch(u"\n# nothing\n\n"_s, isLink, {});
    EXPECT_TRUE(empty.links.isEmpty());
    EXPECT_EQ(empty.duplicates, 0);
    EXPECT_TRUE(empty.notLinks.isEmpty());
}

TEST(LinkBatch, TheLinesShownAreCutInNumberAndWidth)
{
    const QString longLine = QString(100, u'x');
    const ShownLines few = linesToShow({u"a"_s, longLine}, 3, 10);
    EXPECT_EQ(few.lines, (QStringList{u"a"_s, QString(9, u'x') + QChar(0x2026)}));
    EXPECT_EQ(few.more, 0);
    EXPECT_EQ(few.lines.last().size(), 10);

    const ShownLines many = linesToShow({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}, 3, 10);
    EXPECT_EQ(many.lines, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(many.more, 2);
    EXPECT_EQ(linesToShow({u"exactly10!"_s}, 3, 10).lines, QStringList{u"exactly10!"_s});
}

}  // namespace
