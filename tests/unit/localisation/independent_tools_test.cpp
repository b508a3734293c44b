// The reader and lngc checked against tools that share no code with them: a
// module built by the MinGW resource compiler and linker is read with our
// reader, and lngc's output is listed by python3-pefile. Skips where a tool is
// missing (Debian: binutils-mingw-w64-i686, python3-pefile).

#include "localisation/class_texts.h"
#include "localisation/language_file.h"
#include "localisation/pe_module.h"
#include "lng_builder.h"
#include "test_environment.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace lng_test;

// `started` is false when the program could not be launched. `exitCode` stays -1 then, and also
// after a crash or a kill.
struct Ran {
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Waits up to 30 s for the start and 120 s for the finish. On timeout it kills the process and
// waits again before the output is read.
Ran run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    Ran ran;
    ran.started = process.waitForStarted(30000);
    if (!ran.started)
        return ran;
    // Closing stdin gives a child that reads its input an end of file instead of a hang.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    // Only a normal exit yields the program's own exit code; any other end reads as -1, which the
    // tests treat as failure.
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

const QString kPython = u"/usr/bin/python3"_s;

// True only when the interpreter at kPython exists and the pefile module imports without error.
bool havePefile()
{
    return QFileInfo(kPython).isExecutable() && run(kPython, {u"-c"_s, u"import pefile"_s}).exitCode == 0;
}

// The fixture compiled and linked; empty with a reason in `why` when the
// tools are missing.
QString buildWindresFixture(QString& why)
{
    const QString windres = QStandardPaths::findExecutable(u"i686-w64-mingw32-windres"_s);
    const QString ld = QStandardPaths::findExecutable(u"i686-w64-mingw32-ld"_s);
    const QString cpp = QStandardPaths::findExecutable(u"cpp"_s);
    // A missing tool sets `why` and returns empty, which the test turns into a skip rather than a
    // failure.
    if (windres.isEmpty() || ld.isEmpty() || cpp.isEmpty()) {
        why = u"i686-w64-mingw32-windres, i686-w64-mingw32-ld or cpp is missing "
              "(Debian: binutils-mingw-w64-i686, cpp)"_s;
        return {};
    }
    const QString dir = test_env::freshDir(u"windres"_s);
    const QString object = dir + u"/languages.o"_s;
    const QString module = dir + u"/languages.lng"_s;
    // windres preprocesses the fixture script with cpp and compiles it into a COFF object that
    // holds only resources.
    const Ran compiled = run(windres, {u"--preprocessor=cpp"_s, u"-i"_s,
                                       QStringLiteral(KOVINTA_SOURCE_DIR "/tests/fixtures/lng/windres_languages.rc"),
                                       u"-o"_s, object});
    // Failures are reported here with the tool's stderr. A failed build returns an empty path
    // while `why` stays empty, so the caller's assert fails instead of skipping.
    EXPECT_EQ(compiled.exitCode, 0) << compiled.err.constData();
    // ld links the object into a DLL image with its entry point set to 0, because the object holds
    // only resources.
    const Ran linked = run(ld, {u"--dll"_s, u"-e"_s, u"0"_s, u"-o"_s, module, object});
    EXPECT_EQ(linked.exitCode, 0) << linked.err.constData();
    return compiled.exitCode == 0 && linked.exitCode == 0 ? module : QString();
}

TEST(IndependentTools, ReaderReadsWhatTheMinGWResourceCompilerWrote)
{
    QString why;
    const QString module = buildWindresFixture(why);
    // A skip is taken only when `why` is set. An empty path without a reason means the build
    // failed and is caught by the assert that follows.
    if (module.isEmpty() && !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_FALSE(module.isEmpty());

    TLcf lcf;
    QList<std::uint32_t> offered;
    // The callback accepts every language and records the order in which they are offered; the
    // result 1 means 1049 was found.
    ASSERT_EQ(lcf.Open(module, 1049, [&](std::uint32_t lcid, QObject*) {
        offered.append(lcid);
        return true;
    }), 1);
    EXPECT_EQ(offered, QList<std::uint32_t>({1033, 1049}));
    EXPECT_EQ(lcf.FindLanguage(1049)->codePage, 1251u);

    TProps russian(lcf);
    // Column 1 is Russian. Frm_main comes from the base TForm and is expected first, and the own
    // class's two entries follow.
    ASSERT_TRUE(russian.LoadClass(1, {u"Tfrm_main"_s, u"TForm"_s}));
    ASSERT_EQ(russian.entries().size(), 3u);
    EXPECT_EQ(russian.entries()[0].component, u"frm_main"_s);
    EXPECT_EQ(russian.entries()[0].text, u"Форма"_s);
    EXPECT_EQ(russian.entries()[1].component, u"chk_topmost"_s);  // index slot 1 first
    EXPECT_FALSE(russian.entries()[1].hasText);
    EXPECT_EQ(russian.entries()[2].component, u"btn_download"_s);
    EXPECT_EQ(russian.entries()[2].propertyPath, u"Caption"_s);
    EXPECT_EQ(russian.entries()[2].text, u"Скачать"_s);
    // String texts are looked up by resource number in the chosen language.
    EXPECT_EQ(lcf.LoadResText(65012), u"Отмена"_s);
    EXPECT_EQ(lcf.LoadResText(65003), u"Открыть"_s);

    // Reopening the same object replaces the chosen language with English; no callback is passed
    // this time.
    ASSERT_EQ(lcf.Open(module, 1033), 1);
    TProps english(lcf);
    // Only the own class is loaded, so the base's frm_main entry does not appear.
    ASSERT_TRUE(english.LoadClass(0, {u"Tfrm_main"_s}));
    ASSERT_EQ(english.entries().size(), 2u);
    // An English text present in the fixture with zero length.
    EXPECT_TRUE(english.entries()[0].hasText);
    EXPECT_TRUE(english.entries()[0].text.isEmpty());
    EXPECT_EQ(english.entries()[1].text, u"Download"_s);
    // The fixture has no English text for 65012, so nothing is returned.
    EXPECT_FALSE(lcf.LoadResText(65012));
    EXPECT_EQ(lcf.LoadResText(65003), u"Open"_s);
}

// Lists the named RCDATA resources as "NAME HEXDATA" lines and checks the
// image checksum.
const char* const kListResources = R"(
import sys, pefile
pe = pefile.PE(sys.argv[1])
print("checksum", "ok" if pe.verify_checksum() else "bad")
print("machine", hex(pe.FILE_HEADER.Machine), "magic", hex(pe.OPTIONAL_HEADER.Magic))
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if kind.id != 10:
        continue
    for name in kind.directory.entries:
        for lang in name.directory.entries:
            entry = lang.data.struct
            print(name.name, pe.get_data(entry.OffsetToData, entry.Size).hex())
)";

// The same listing from our reader: the names pefile found, looked up.
QStringList ourListing(const QByteArray& bytes, const QStringList& theirs)
{
    // These two lines are what pefile prints for an image with a valid checksum, machine 0x14c
    // (i386) and PE32 magic 0x10b. Our reader does not compute them, so any other value from
    // pefile makes the comparison fail.
    QStringList lines = {u"checksum ok"_s, u"machine 0x14c magic 0x10b"_s};
    // If the module cannot be read, every name is listed as "(absent)", so the listings differ.
    const std::optional<PeModule> module = PeModule::read(bytes);
    EXPECT_TRUE(module);
    // Skips pefile's first two lines; each remaining "NAME HEX" line is rebuilt from findRcData
    // for the same name.
    for (const QString& line : theirs.mid(2)) {
        const QString name = line.section(u' ', 0, 0);
        const std::optional<QByteArray> data = module ? module->findRcData(name) : std::nullopt;
        lines << name + u' ' + (data ? QString::fromLatin1(data->toHex()) : u"(absent)"_s);
    }
    return lines;
}

TEST(IndependentTools, PefileListsTheResourcesLngcWrote)
{
    if (!havePefile())
        GTEST_SKIP() << "/usr/bin/python3 with pefile is missing (Debian: python3-pefile)";

    // Three languages, a header with code pages and the string shift flag, one text absent and one
    // empty, so the uncommon parts of lngc's output are listed too.
    LanguageModule shifted = moduleFor({1033, 1049, 1058});
    shifted.codePagesInHeader = true;
    shifted.shiftStringTexts = true;
    shifted.classes.append({u"TForm"_s, {{"frm_main-Caption", texts({u"F"_s, std::nullopt, u""_s})}}});
    shifted.strings.insert(65012, texts({u"Cancel"_s, u"Отмена"_s, u"Скасувати"_s}));
    const QString dir = test_env::freshDir(u"pefile"_s);
    test_env::writeFile(dir + u"/shifted.lng"_s, buildLanguageFile(shifted));

    // The language file produced by the build is checked as well as the file made here.
    const QString shipped = QStringLiteral(KOVINTA_BINARY_DIR "/share/kovinta/languages.lng");
    for (const QString& file : QStringList{shipped, dir + u"/shifted.lng"_s}) {
        // The script is passed with -c, and the file becomes sys.argv[1].
        const Ran listed = run(kPython, {u"-c"_s, QString::fromUtf8(kListResources), file});
        ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
        const QStringList theirs = QString::fromLatin1(listed.out).split(u'\n', Qt::SkipEmptyParts);
        const QStringList ours = ourListing(test_env::readFile(file), theirs);
        // More than the two header lines means pefile found at least two resources.
        EXPECT_GT(theirs.size(), 3) << file.toStdString();
        // Equal listings mean both readers agree on the checksum, the machine and every named
        // resource's bytes.
        EXPECT_EQ(theirs, ours) << file.toStdString();
    }
}

}  // namespace
