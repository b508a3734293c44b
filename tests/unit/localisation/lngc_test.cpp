/*
 * Covers the path from text sources to a language file. parseLanguageSource reads one language's
 * settings, classes of key/text entries and numbered strings, or reports a SourceError with a line
 * and a message. mergeLanguageSources joins several sources into one LanguageModule, with one text
 * column per source. buildLanguageFile then writes the module, and TLcf with TProps read it back.
 * The lngc program is also run as a child process to check its exit codes, its messages and that a
 * failed run leaves the output file unchanged.
 */
#include "language_source.h"

#include "localisation/class_texts.h"
#include "localisation/language_file.h"
#include "test_environment.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// Callers that do not need the error details get a local SourceError to write into.
std::optional<LanguageSource> parse(const QByteArray& text, SourceError* error = nullptr)
{
    SourceError ignored;
    return parseLanguageSource(text, error ? *error : ignored);
}

TEST(LanguageSource, ReadsSettingsClassesAndStrings)
{
    const QByteArray text = "\xEF\xBB\xBF# English\r\n"
                            "lcid = 1033\r\n"
                            "  codepage=1252\n"
                            "\n"
                            "[class Tfrm_main]\n"
                            "btn_download-Caption =   Download  \n"
                            "lblFileName-Caption = \"Filename   [\"\n"
                            "edt_ads-Text = \"\"\n"
                            "mmo_about-Lines(0) = \"a\\tb\\n\\\"c\\\" \\\\\"\n"
                            "chk_topmost-Caption = # not a comment = really\n"
                            "[ strings ]\n"
                            "65012 = Cancel\n"
                            "7 = \n"_ba;
    SourceError error;
    const std::optional<LanguageSource> source = parse(text, &error);
    ASSERT_TRUE(source) << error.line << ": " << error.message.toStdString();
    EXPECT_EQ(source->lcid, 1033u);
    EXPECT_EQ(source->codePage, 1252u);
    ASSERT_EQ(source->classes.size(), 1);
    EXPECT_EQ(source->classes[0].name, u"Tfrm_main"_s);
    const QList<LanguageSource::Entry>& e = source->classes[0].entries;
    ASSERT_EQ(e.size(), 5);
    EXPECT_EQ(e[0].key, "btn_download-Caption"_ba);
    EXPECT_EQ(e[0].text, u"Download"_s);
    EXPECT_EQ(e[1].text, u"Filename   ["_s);
    EXPECT_TRUE(e[2].text.isEmpty());
    EXPECT_EQ(e[3].key, "mmo_about-Lines(0)"_ba);
    EXPECT_EQ(e[3].text, u"a\tb\n\"c\" \\"_s);
    EXPECT_EQ(e[4].text, u"# not a comment = really"_s);
    EXPECT_EQ(source->strings.value(65012), u"Cancel"_s);
    // A number with nothing after '=' is stored with an empty text, not left out.
    EXPECT_TRUE(source->strings.contains(7));
}

TEST(LanguageSource, ErrorsNameTheirLine)
{
    const struct {
        QByteArray text;
        int line;
        const char* mentions;
    } cases[] = {
        {"[class T]\nx-Caption = a\n"_ba, 0, "lcid"},
        {"lcid = 1033\nlcid = abc\n"_ba, 2, "decimal"},
        {"lcid = 1033\nlanguage = en\n"_ba, 2, "unknown setting"},
        {"lcid = 1033\n[class T]\njust text\n"_ba, 3, "key = text"},
        {"lcid = 1033\n[class T]\nCaption = a\n"_ba, 3, "component-Property"},
        {"lcid = 1033\n[class T]\nmy button-Caption = a\n"_ba, 3, "component-Property"},
        {"lcid = 1033\n[class T]\na-Caption = 1\na-Caption = 2\n"_ba, 4, "twice"},
        {"lcid = 1033\n[class T]\n[class t]\n"_ba, 3, "twice"},
        {"lcid = 1033\n[class 1st]\n"_ba, 2, "class name"},
        {"lcid = 1033\n[window T]\n"_ba, 2, "unknown section"},
        {"lcid = 1033\n[class T\n"_ba, 2, "]"},
        {"lcid = 1033\n[class T]\na-Caption = \"open\n"_ba, 3, "unterminated"},
        {"lcid = 1033\n[class T]\na-Caption = \"a\\qb\"\n"_ba, 3, "escape"},
        {"lcid = 1033\n[class T]\na-Caption = \"a\"b\"\n"_ba, 3, "quote"},
        {"lcid = 1033\n[strings]\n65536 = x\n"_ba, 3, "65535"},
        {"lcid = 1033\n[strings]\n-1 = x\n"_ba, 3, "65535"},
        {"lcid = 1033\n[strings]\n5 = x\n5 = y\n"_ba, 4, "twice"},
        {"lcid = 1033\n[class T]\na-Caption = \xff\xfe\n"_ba, 0, "UTF-8"},
    };
    for (const auto& c : cases) {
        SourceError error;
        EXPECT_FALSE(parse(c.text, &error)) << c.text.constData();
        EXPECT_EQ(error.line, c.line) << c.text.constData();
        EXPECT_TRUE(error.message.contains(QLatin1String(c.mentions)))
            << c.text.constData() << " -> " << error.message.toStdString();
    }
}

TEST(LanguageSource, MergeGivesEveryLanguageItsOwnTextsOrNone)
{
    const std::optional<LanguageSource> en = parse("lcid = 1033\n[class Tfrm_main]\na-Caption = A\nb-Caption = B\n"
                                                   "[strings]\n65000 = OK\n"_ba);
    const std::optional<LanguageSource> ru = parse("lcid = 1049\n[class TFRM_MAIN]\nc-Caption = В\na-Caption = А\n"
                                                   "[class TForm]\nf-Caption = Ф\n[strings]\n65012 = Отмена\n"_ba);
    ASSERT_TRUE(en && ru);
    QString error;
    // Passing false means no source needs a codepage line.
    const std::optional<LanguageModule> module = mergeLanguageSources({*en, *ru}, false, error);
    ASSERT_TRUE(module) << error.toStdString();

    // Languages keep the order of the sources, and each source's texts fill its column.
    ASSERT_EQ(module->languages.size(), 2);
    EXPECT_EQ(module->languages[0].lcid, 1033u);
    EXPECT_EQ(module->languages[1].lcid, 1049u);
    ASSERT_EQ(module->classes.size(), 2);
    // Ru's TFRM_MAIN joins en's Tfrm_main because class names are matched regardless of case.
    const LanguageModule::Class& frm = module->classes[0];
    ASSERT_EQ(frm.entries.size(), 3);
    // Keys keep the first source's order, and keys first seen in later sources are appended. A
    // language that lacks a key gets nullopt there.
    EXPECT_EQ(frm.entries[0].key, "a-Caption"_ba);
    EXPECT_EQ(frm.entries[0].texts, LanguageModule::Texts({u"A"_s, u"А"_s}));
    EXPECT_EQ(frm.entries[1].texts, LanguageModule::Texts({u"B"_s, std::nullopt}));
    EXPECT_EQ(frm.entries[2].key, "c-Caption"_ba);
    EXPECT_EQ(frm.entries[2].texts, LanguageModule::Texts({std::nullopt, u"В"_s}));
    EXPECT_EQ(module->classes[1].entries[0].texts, LanguageModule::Texts({std::nullopt, u"Ф"_s}));
    EXPECT_EQ(module->strings.value(65000), LanguageModule::Texts({u"OK"_s, std::nullopt}));
    EXPECT_EQ(module->strings.value(65012), LanguageModule::Texts({std::nullopt, u"Отмена"_s}));

    // Two sources with the same lcid are rejected, and the error names that lcid.
    EXPECT_FALSE(mergeLanguageSources({*en, *en}, false, error));
    EXPECT_TRUE(error.contains(u"1033"_s));
    // With true, a source without a codepage line is an error; the message names 1049, the lcid of
    // the first source given.
    EXPECT_FALSE(mergeLanguageSources({*ru, *en}, true, error));  // neither has a codepage line
    EXPECT_TRUE(error.contains(u"1049"_s));
}

// What the sources say is what the reader gives back, in the written order.
TEST(LanguageSource, CompiledFileReadsBackAsWritten)
{
    // Only English has the Hint and advbar entries, so Russian must read them as absent.
    const std::optional<LanguageSource> en = parse("lcid = 1033\n[class Tfrm_main]\n"
                                                   "btn_stop-Caption = Stop\nbtn_stop-Hint = \"\"\n"
                                                   "advbar-Panels<1>.Text = ready\n"_ba);
    const std::optional<LanguageSource> ru = parse("lcid = 1049\n[class Tfrm_main]\nbtn_stop-Caption = Стоп\n"
                                                   "[strings]\n65012 = Отмена\n"_ba);
    QString error;
    const std::optional<LanguageModule> module = mergeLanguageSources({*en, *ru}, false, error);
    ASSERT_TRUE(module);

    TLcf lcf;
    ASSERT_EQ(lcf.OpenBytes(buildLanguageFile(*module), 1049), 1);
    EXPECT_EQ(lcf.LoadResText(65012), u"Отмена"_s);
    TProps ru_props(lcf);
    // Entries come back in the order the English source wrote them: Caption, Hint, advbar.
    ASSERT_TRUE(ru_props.LoadClass(lcf.FindLanguage(1049)->column, {u"Tfrm_main"_s}));
    ASSERT_EQ(ru_props.entries().size(), 3u);
    EXPECT_EQ(ru_props.entries()[0].text, u"Стоп"_s);
    // A key missing from the Russian source gives no text, rather than an empty text.
    EXPECT_FALSE(ru_props.entries()[1].hasText);
    EXPECT_EQ(ru_props.entries()[2].component, u"advbar"_s);
    EXPECT_EQ(ru_props.entries()[2].propertyPath, u"Panels<1>.Text"_s);
    EXPECT_FALSE(ru_props.entries()[2].hasText);

    ASSERT_EQ(lcf.OpenBytes(buildLanguageFile(*module), 1033), 1);
    // The English source has no strings, so 65012 has no English text.
    EXPECT_FALSE(lcf.LoadResText(65012));
    TProps en_props(lcf);
    en_props.LoadClass(lcf.FindLanguage(1033)->column, {u"Tfrm_main"_s});
    ASSERT_EQ(en_props.entries().size(), 3u);
    EXPECT_EQ(en_props.entries()[1].propertyPath, u"Hint"_s);
    EXPECT_TRUE(en_props.entries()[1].hasText);
    EXPECT_TRUE(en_props.entries()[1].text.isEmpty());
    EXPECT_EQ(en_props.entries()[2].text, u"ready"_s);
}

struct LngcRun {
    int exitCode;
    QString errors;
};

// KOVINTA_LNGC is the program's path, fixed at build time. stderr is decoded with the local 8-bit
// encoding and returned for the tests to search.
LngcRun lngc(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(KOVINTA_LNGC), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(LngcProgram, WritesTheModuleOrNamesTheFaultyLine)
{
    const QString dir = test_env::freshDir(u"lngc"_s);
    test_env::writeFile(dir + u"/en.txt"_s, "lcid = 1033\ncodepage = 1252\n[class Tfrm_main]\na-Caption = A\n"_ba);
    test_env::writeFile(dir + u"/ru.txt"_s, "lcid = 1049\ncodepage = 1251\n[class Tfrm_main]\na-Caption = А\n"_ba);
    test_env::writeFile(dir + u"/bad.txt"_s, "lcid = 1049\n[class Tfrm_main]\n\na-Caption \"A\"\n"_ba);
    const QString out = dir + u"/languages.lng"_s;

    // --code-pages writes the codepage values into the header, and the reader then takes them from
    // that table.
    const LngcRun good = lngc({u"--code-pages"_s, u"-o"_s, out, dir + u"/en.txt"_s, dir + u"/ru.txt"_s});
    ASSERT_EQ(good.exitCode, 0) << good.errors.toStdString();
    TLcf lcf;
    ASSERT_EQ(lcf.Open(out, 1049), 1);
    EXPECT_TRUE(lcf.codePagesFromTable());
    EXPECT_EQ(lcf.FindLanguage(1033)->codePage, 1252u);
    EXPECT_EQ(lcf.languages(), QList<std::uint32_t>({1033, 1049}));

    const QByteArray before = test_env::readFile(out);
    const LngcRun bad = lngc({u"-o"_s, out, dir + u"/en.txt"_s, dir + u"/bad.txt"_s});
    EXPECT_EQ(bad.exitCode, 1);
    // Errors are prefixed with "path:line:" of the source at fault.
    EXPECT_TRUE(bad.errors.contains(dir + u"/bad.txt:4:"_s)) << bad.errors.toStdString();
    EXPECT_EQ(test_env::readFile(out), before);  // a failed run leaves the old file

    // Exit code 2 means a usage error: no input files, or no -o option.
    EXPECT_EQ(lngc({u"-o"_s, out}).exitCode, 2);
    EXPECT_EQ(lngc({dir + u"/en.txt"_s}).exitCode, 2);
}

}  // namespace
