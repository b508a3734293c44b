/*
 * Checks reading the link pattern file into a LinkPatternTable, and the set of kinds enabled for
 * clipboard sniffing. loadLinkPatterns falls back to the built-in table when the file cannot be
 * opened, and otherwise keeps each non-comment line as an entry with a name and an expression.
 * parseLinkPatterns is fed raw bytes to cover line ends, byte-order marks and encoding. Bad
 * expressions only surface as AppError when classifyTypedLink reaches them, which the random-byte
 * and megabyte tests rely on. SniffedKinds is checked as a case-insensitive sorted set filled from
 * the check-box switches.
 */
#include "core/app_error.h"
#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "core/messages.h"

#include "qstring_printing.h"
#include "test_environment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <random>

namespace {

QString fixture(const char* name)
{
    // The path is pasted together with the source-tree macro at compile time, so the fixtures are
    // read from the checkout and not from the build folder.
    return QStringLiteral(KOVINTA_SOURCE_DIR "/tests/fixtures/patterns/") + QString::fromUtf8(name);
}

QStringList names(const LinkPatternTable& table)
{
    // Collects name(i) in table order, so duplicate and empty names stay visible.
    QStringList result;
    for (qsizetype i = 0; i < table.count(); ++i)
        result << table.name(i);
    return result;
}

TEST(LinkPatternFile, MissingOrUnopenableFileFallsBackToTheBuiltInTable)
{
    const QString dir = test_env::freshDir(QStringLiteral("patterns"));
    const QString folderInItsPlace = dir + QStringLiteral("/folder/regexp.txt");
    // Creates regexp.txt itself as a folder, so that path exists but cannot be opened as a file.
    QDir().mkpath(folderInItsPlace);
    for (const QString& path : {QString(dir + QStringLiteral("/regexp.txt")), folderInItsPlace}) {
        const LoadedLinkPatterns loaded = loadLinkPatterns(path);
        EXPECT_TRUE(loaded.usedBuiltIn) << path.toStdString();
        EXPECT_EQ(loaded.table, LinkPatternTable::builtIn());
    }
    // The built-in table holds these six kinds in this order, which the typed-link classifier
    // follows.
    EXPECT_EQ(names(LinkPatternTable::builtIn()),
              QStringList({kKindRutubeLink, kKindHttpLink, kKindRtmpLink, kKindXmlLink, kKindRutubeVideo,
                           kKindRutubeList}));

    // The warning names the bare file name, in either language.
    EXPECT_EQ(messageText(Msg::PatternFileMissing, false).arg(kLinkPatternFileName),
              QStringLiteral("[Warning] Could not open file \"regexp.txt\". Using default expressions."));
    // Only the start of the Russian text is compared, so later wording may change without breaking
    // the test.
    EXPECT_TRUE(messageText(Msg::PatternFileMissing, true)
                    .arg(kLinkPatternFileName)
                    .startsWith(QStringLiteral("[Уведомление] Не удаётся открыть файл \"regexp.txt\"")));
}

TEST(LinkPatternFile, ShippedSampleHoldsTheBuiltInTable)
{
    const LoadedLinkPatterns loaded = loadLinkPatterns(QStringLiteral(KOVINTA_SOURCE_DIR "/data/regexp.txt"));
    // False here proves the file was read and not replaced by the fallback, so equal entries mean
    // the file matches the built-in table.
    EXPECT_FALSE(loaded.usedBuiltIn);
    EXPECT_EQ(loaded.table.entries(), LinkPatternTable::builtIn().entries());
}

TEST(LinkPatternFile, CommentsDuplicatesAndCase)
{
    const LoadedLinkPatterns loaded = loadLinkPatterns(fixture("duplicates_and_comments.txt"));
    ASSERT_FALSE(loaded.usedBuiltIn);
    const LinkPatternTable& t = loaded.table;
    // The comment lines are dropped, and the seven entries left include duplicates.
    ASSERT_EQ(t.count(), 7);

    // Entries are kept as read, in file order.
    EXPECT_EQ(t.entry(1), QStringLiteral(" #a blank first: an entry with an empty name"));
    EXPECT_EQ(names(t), QStringList({QStringLiteral("exp_http_link"), QString(), QStringLiteral("exp_other_kind"),
                                     QStringLiteral("EXP_XML_LINK"), QStringLiteral("exp_http_link"), QString(),
                                     QStringLiteral("exp_rutube_link_v")}));
    // The entry with a leading blank gets an empty name, and its expression keeps the "#" because
    // only lines beginning with "#" or ";" are comments.
    EXPECT_EQ(t.expression(1), QStringLiteral("#a blank first: an entry with an empty name"));
    EXPECT_EQ(t.expression(5), QStringLiteral("^entry-without-a-space$"));  // the entry less its first character
    EXPECT_EQ(t.expression(6), QStringLiteral("^with two blanks$"));

    // Look-ups by name ignore case and see the first entry of a name only.
    EXPECT_EQ(t.expressionOf(kKindHttpLink), QStringLiteral("^first-http$"));
    EXPECT_EQ(t.expressionOf(kKindXmlLink), QStringLiteral("^xml-in-capitals$"));
    // No entry carries this name, so an empty string comes back.
    EXPECT_EQ(t.expressionOf(kKindRtmpLink), QString());
    // ... while dispatch compares exactly: the capitals entry is not the descriptor kind.
    EXPECT_NE(t.name(3), QString(kKindXmlLink));

    // Every entry takes part in classifying typed links, in file order.
    EXPECT_EQ(classifyTypedLink(t, QStringLiteral("second-http")).index, 4);
    // An entry with an empty name still classifies and reports its own index.
    EXPECT_EQ(classifyTypedLink(t, QStringLiteral("entry-without-a-space")).index, 5);
    // A kind the program does not know is still returned as written.
    EXPECT_EQ(classifyTypedLink(t, QStringLiteral("other")).kind, QStringLiteral("exp_other_kind"));
}

TEST(LinkPatternFile, InvalidExpressionFailsOnlyWhenTried)
{
    const LoadedLinkPatterns loaded = loadLinkPatterns(fixture("invalid_expression.txt"));
    ASSERT_EQ(loaded.table.count(), 3);
    // "first" is matched by entry 0 before the broken expression is reached.
    EXPECT_EQ(classifyTypedLink(loaded.table, QStringLiteral("first")).index, 0);
    try {
        classifyTypedLink(loaded.table, QStringLiteral("third"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        // The compiler's error text, with its offset, becomes the AppError message.
        EXPECT_EQ(e.message(),
                  QStringLiteral("RegexMatcher.Compile() - Error in regex at offset 10: missing closing parenthesis"));
    }
}

TEST(LinkPatternFile, LineEndsAndEncoding)
{
    struct Case {
        const char* what;
        QByteArray text;
        QStringList entries;
    };
    // A lone CR also ends a line, and empty lines are dropped while blanks inside a kept line
    // stay. A UTF-8 byte-order mark is removed wherever it opens a line, even twice, so a marked
    // "#" or ";" line is still a comment and a line holding only a mark vanishes.
    const Case cases[] = {
        {"LF, CR LF, CR, no final break", QByteArray("a 1\nb 2\r\nc 3\rd 4"),
         {QStringLiteral("a 1"), QStringLiteral("b 2"), QStringLiteral("c 3"), QStringLiteral("d 4")}},
        {"empty lines and blanks kept", QByteArray("\n\r\n a \t\n\n"), {QStringLiteral(" a \t")}},
        {"byte-order mark", QByteArray("\xEF\xBB\xBF# note\nk ^x$\n"), {QStringLiteral("k ^x$")}},
        {"two files joined with cat", QByteArray("k ^x$\n\xEF\xBB\xBF# a (note\n\xEF\xBB\xBF\nj ^y$\n"),
         {QStringLiteral("k ^x$"), QStringLiteral("j ^y$")}},
        {"a mark before an entry", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF;x\n\xEF\xBB\xBFk ^x$"),
         {QStringLiteral("k ^x$")}},
        {"UTF-8", QByteArray("k ^видео$\n"), {QStringLiteral("k ^видео$")}},
        {"comments only", QByteArray("# a\n;b\n#\n"), {}},
        {"empty file", QByteArray(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseLinkPatterns(c.text).entries(), c.entries) << c.what;
}

TEST(LinkPatternFile, BinaryFileLoadsAndFailsOnlyWithErrors)
{
    // A fixed seed makes the bytes, and so the result, the same on every run.
    std::mt19937 random(20240611);
    // Left uninitialised because the loop overwrites every byte.
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    const QString path = test_env::freshDir(QStringLiteral("binary")) + QStringLiteral("/regexp.txt");
    test_env::writeFile(path, bytes);

    const LoadedLinkPatterns loaded = loadLinkPatterns(path);
    EXPECT_FALSE(loaded.usedBuiltIn);
    ASSERT_GT(loaded.table.count(), 0);
    int errors = 0;
    for (qsizetype i = 0; i < loaded.table.count(); ++i) {
        const QString& e = loaded.table.entry(i);
        // Even random input leaves no empty or comment-looking entry in the table.
        EXPECT_FALSE(e.isEmpty());
        EXPECT_NE(e.front(), QLatin1Char('#'));
        EXPECT_NE(e.front(), QLatin1Char(';'));
        // Each entry goes into a table of its own, because classifyTypedLink stops at the first
        // error and would hide any later entries.
        LinkPatternTable one;
        one.append(e);
        try {
            classifyTypedLink(one, QStringLiteral("http://rutube.ru/tracks/3379046.html?v=0fb4a7c5"));
        } catch (const AppError&) {
            ++errors;
        }
    }
    EXPECT_GT(errors, 0);  // random bytes rarely compile; they end in errors, not crashes
}

TEST(LinkPatternFile, MegabyteLineIsKeptAndFailsWhenTried)
{
    // 1 << 20 is 1,048,576 "a" characters after the name and its blank.
    const QByteArray longLine = "exp_http_link " + QByteArray(1 << 20, 'a');
    const QString path = test_env::freshDir(QStringLiteral("long")) + QStringLiteral("/regexp.txt");
    test_env::writeFile(path, "# long\n" + longLine + "\nexp_xml_link ^x$\n");

    const LoadedLinkPatterns loaded = loadLinkPatterns(path);
    ASSERT_EQ(loaded.table.count(), 2);
    // The expression has exactly 1 << 20 characters, so the name and the separator were split off
    // and nothing was cut.
    EXPECT_EQ(loaded.table.expression(0).size(), 1 << 20);
    // Trying the long entry throws before "x" can reach exp_xml_link, which would match it.
    EXPECT_THROW(classifyTypedLink(loaded.table, QStringLiteral("x")), AppError);
}

TEST(SniffedKindsSet, SortedWithoutCaseAndWithoutDuplicates)
{
    SniffedKinds kinds;
    fillSniffedKinds(kinds, {true, true, true, true});
    // The same four kinds come out sorted by name, whatever order the switches add them in.
    const QStringList allFour({kKindHttpLink, kKindRtmpLink, kKindRutubeLink, kKindXmlLink});
    EXPECT_EQ(kinds.names(), allFour);

    // A check box turned off and on again leaves the same content.
    kinds.set(kKindRtmpLink, false);
    EXPECT_EQ(kinds.names(), QStringList({kKindHttpLink, kKindRutubeLink, kKindXmlLink}));
    kinds.set(kKindRtmpLink, false);  // absent: nothing happens
    kinds.set(kKindRtmpLink, true);
    kinds.set(kKindRtmpLink, true);   // present: nothing happens
    EXPECT_EQ(kinds.names(), allFour);

    // Returns false because a name differing only in case is already present, and the set is left
    // unchanged.
    EXPECT_FALSE(kinds.add(QStringLiteral("EXP_HTTP_LINK")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("Exp_Xml_Link")));
    EXPECT_EQ(kinds.names(), allFour);

    // Case does not decide the order: "B" sorts between "a" and "c".
    SniffedKinds mixed;
    for (const char* n : {"c", "B", "a", "_"})
        mixed.add(QString::fromUtf8(n));
    EXPECT_EQ(mixed.names(),
              QStringList({QStringLiteral("_"), QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c")}));
}

TEST(SniffedKindsSet, FilledFromTheClipboardSwitches)
{
    struct Case {
        SniffSwitches switches;
        QStringList kinds;
    };
    // The switch order is page, HTTP, stream, descriptor, video, list. Switches left out of an
    // initializer are false.
    const Case cases[] = {
        {{false, false, false, false}, {}},
        {{true, false, false, false}, {kKindRutubeLink}},
        {{false, true, false, true}, {kKindHttpLink, kKindXmlLink}},
        {{true, false, true, false}, {kKindRtmpLink, kKindRutubeLink}},
        {{false, false, false, false, true}, {kKindRutubeVideo}},
        {{true, true, true, true, true}, {kKindHttpLink, kKindRtmpLink, kKindRutubeLink, kKindRutubeVideo, kKindXmlLink}},
        {{false, false, false, false, false, true}, {kKindRutubeList}},
    };
    for (const Case& c : cases) {
        SniffedKinds kinds;
        fillSniffedKinds(kinds, c.switches);
        EXPECT_EQ(kinds.names(), c.kinds);
    }
}

}  // namespace
