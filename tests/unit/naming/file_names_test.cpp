/*
 * Tests the functions that turn a video title into a file to save. Safe_file_name cleans and cuts
 * a title, and Add_extension appends an extension unless it is already there. Join_save_path puts
 * a name into the folder part of the save field, Resolve_save_folder makes a folder absolute, and
 * Unused_file_path picks a name not yet taken. Several tests chain Safe_file_name, Add_extension
 * and Join_save_path, then create the file in a fresh folder from test_env. This proves the name
 * opens and lands in that folder.
 */
#include "naming/file_names.h"

#include "qstring_printing.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// A stateless decoder treats the bytes as one complete input, so hasError is set by any malformed
// or cut-off sequence; the decoded text itself is unused.
bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

TEST(SafeFileName, Examples)
{
    struct Case {
        QString name;
        QString result;
    };
    const Case cases[] = {
        {u8("Artist - Song: Live"), u8("Artist-Song_Live")},
        {u8("my video.flv"), u8("my_video.flv")},
        {u8("clip.mp4"), u8("clip_mp4")},
        {u8("CLIP.FLV"), u8("CLIP_FLV")},
        {u8("???"), u8("_")},
        {u8("a:b?c/d\\e.f,g\"h*i=j>k<l|m"), u8("a_b_c_d_e_f_g_h_i_j_k_l_m")},
        // Only one ".flv" survives at the end; blanks before it are trimmed with the rest.
        {u8("a.flv.flv"), u8("a_flv.flv")},
        {u8(" \t title .flv"), u8("title.flv")},
        // Leading and trailing blanks and control characters go; inner ones become '_'.
        {u8("\x01  padded \t title \r\n"), u8("padded_title")},
        // A numeric character reference with a blank on each side collapses into one '_';
        // a named one stays.
        {u8("word &#8212; word"), u8("word_word")},
        {u8("&#1;x&#1234567;"), u8("_x&#1234567;")},
        {u8("Tom &amp; Jerry"), u8("Tom_&amp;_Jerry")},
        {u8("a - b - c"), u8("a-b-c")},
        // Anything but the listed ASCII characters passes unchanged.
        {u8("Привет, мир! 日本"), u8("Привет_мир!_日本")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), u8("a_b")},
        // Control characters inside a title (a CDATA may hold a line break).
        {u8("one\x01two\x1bthree\x7f" "four"), u8("one_two_three_four")},
        {u8("line\nbreak\ttab"), u8("line_break_tab")},
        {QStringLiteral("next") + QChar(0x85) + QStringLiteral("line") + QChar(0x9f) + QStringLiteral("end"),
         u8("next_line_end")},
        {QString(), QString()},
        {u8(" \t\r\n"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Safe_file_name(c.name), c.result) << c.name.toStdString();
}

TEST(SafeFileName, TitlesCannotLeaveTheFolder)
{
    // These titles aim at parent folders, the root, the home folder, and slashes or dots written
    // as character references.
    const QString titles[] = {
        u8("../../etc/passwd"),    u8(".."),          u8("."),     u8("/"),
        u8("/etc/cron.d/job"),     u8("..\\..\\x"),   u8(" .. "),  u8("....//....//x"),
        u8("a/../../b.flv"),       u8("../.flv"),     u8("..flv"), u8("&#47;&#46;&#46;&#47;x"),
        u8("~/x"),                 u8("-"),
    };
    for (const QString& title : titles) {
        // To stay in the folder, the result must be non-empty, have no '/', and not be "." or
        // "..".
        const QString safe = Safe_file_name(title);
        ASSERT_FALSE(safe.isEmpty()) << title.toStdString();
        EXPECT_FALSE(safe.contains(QLatin1Char('/'))) << safe.toStdString();
        EXPECT_NE(safe, u8("."));
        EXPECT_NE(safe, u8(".."));

        // cleanPath drops any trailing slash, so dir compares equal to absolutePath below.
        const QString dir = QDir::cleanPath(test_env::freshDir(QStringLiteral("escape")));
        const QString path = Join_save_path(Add_extension(safe, u8(".flv")), dir + QLatin1Char('/'));
        EXPECT_EQ(QFileInfo(path).absolutePath(), dir) << path.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.close();
        // Hidden is included so that a name starting with '.' still counts. Exactly one entry
        // proves the write created a new file inside dir and nowhere else.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1)
            << path.toStdString();
    }
}

TEST(SafeFileName, LongNamesAreCutToWhatTheFileSystemTakes)
{
    struct Case {
        const char* what;
        QString name;
        bool keepsFlv;
    };
    // U+1F600 takes four UTF-8 bytes and two UTF-16 units, so a cut between them would leave an
    // invalid name.
    const QString emoji = u8("\xF0\x9F\x98\x80");  // four bytes of UTF-8
    // Each case is well over the limit: for example, 3001 two-byte characters make 6002 bytes.
    const Case cases[] = {
        {"ASCII", QString(5000, QLatin1Char('x')), false},
        {"ASCII with .flv", QString(5000, QLatin1Char('x')) + u8(".flv"), true},
        {"two-byte characters", QString(3001, QChar(0x0436)), false},
        {"four-byte characters with .flv", emoji.repeated(2000) + u8(".flv"), true},
        {"blanks to collapse", u8("a ").repeated(4000) + u8("b"), false},
    };
    for (const Case& c : cases) {
        const QString safe = Safe_file_name(c.name);
        const QByteArray bytes = safe.toUtf8();
        EXPECT_TRUE(isValidUtf8(bytes)) << c.what;
        // The lower bound proves the name was cut rather than emptied. Its few bytes of slack
        // allow for a multi-byte character that is not split and for the room left for the
        // extension.
        EXPECT_GE(bytes.size(), kMaxFileNameBytes - 7) << c.what;  // cut, not emptied
        EXPECT_EQ(safe.endsWith(u8(".flv")), c.keepsFlv) << c.what;
        // With the extension the download appends, the name still fits.
        const QString withExtension = Add_extension(safe, u8(".flv"));
        // kMaxFileNameBytes is a limit in UTF-8 bytes, not characters.
        EXPECT_LE(withExtension.toUtf8().size(), kMaxFileNameBytes) << c.what;

        const QString dir = test_env::freshDir(QStringLiteral("long"));
        QFile file(Join_save_path(withExtension, dir + QLatin1Char('/')));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << c.what << ": " << file.errorString().toStdString();
    }
}

TEST(SafeFileName, InvalidUtf8BecomesAUsableName)
{
    // fromUtf8 turns the malformed bytes into replacement characters. The second name holds an
    // unpaired high surrogate.
    const QString names[] = {
        QString::fromUtf8("\xFF\xFE bad \xC3( title \xE2\x82"),
        u8("lone ") + QChar(0xD800) + u8(" surrogate"),
    };
    for (const QString& name : names) {
        const QString safe = Safe_file_name(name);
        EXPECT_TRUE(isValidUtf8(safe.toUtf8()));
        // Either marker shows that the readable words survive and that the blank after them became
        // '_'.
        EXPECT_TRUE(safe.contains(u8("bad_")) || safe.contains(u8("lone_"))) << safe.toStdString();
        const QString dir = test_env::freshDir(QStringLiteral("utf8"));
        QFile file(Join_save_path(Add_extension(safe, u8(".flv")), dir + QLatin1Char('/')));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << safe.toStdString();
    }
}

// Today's video links are saved as MP4: ".mp4" takes the place ".flv" has for
// the other kinds, and a name that came with ".flv" (a looked-up title) changes
// over to ".mp4" rather than growing ".flv.mp4".
TEST(SafeFileName, Mp4KeepsItsExtensionAndReplacesFlv)
{
    // With ".mp4" as the second argument, an exact ".mp4" ending is kept and ".flv" is replaced by
    // it. Any other dot, and ".MP4" in another case, becomes '_'.
    const QString mp4 = QStringLiteral(".mp4");
    EXPECT_EQ(Safe_file_name(QStringLiteral("My clip.mp4"), mp4), QStringLiteral("My_clip.mp4"));
    EXPECT_EQ(Safe_file_name(QStringLiteral("Title.flv"), mp4), QStringLiteral("Title.mp4"));
    EXPECT_EQ(Safe_file_name(QStringLiteral("a.b"), mp4), QStringLiteral("a_b"));
    EXPECT_EQ(Safe_file_name(QStringLiteral("x.MP4"), mp4), QStringLiteral("x_MP4"));
    // The other kinds keep their rule.
    EXPECT_EQ(Safe_file_name(QStringLiteral("My clip.mp4")), QStringLiteral("My_clip_mp4"));
    // 300 letters plus ".mp4" make 304 bytes, and the cut name fills the limit exactly.
    const QString longName = QString(300, QLatin1Char('a')) + mp4;
    EXPECT_EQ(Safe_file_name(longName, mp4).toUtf8().size(), kMaxFileNameBytes);
}

TEST(SavePath, JoinIntoTheFieldsFolder)
{
    struct Case {
        const char* name;
        const char* field;
        const char* result;
    };
    // The name replaces whatever follows the field's last '/'. A field with no '/' gives the bare
    // name, and a dot in a folder name such as "a.b" does not matter.
    const Case cases[] = {
        {"x.flv", "/d/a/", "/d/a/x.flv"},
        {"x.flv", "/d/a/old.flv", "/d/a/x.flv"},
        {"x.flv", "", "x.flv"},
        {"x.flv", "old.flv", "x.flv"},
        {"x.flv", "/", "/x.flv"},
        {"x.flv", "/d/a.b/c", "/d/a.b/x.flv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Join_save_path(u8(c.name), u8(c.field)), u8(c.result)) << c.field;
}

TEST(SavePath, FolderChosenInTheBrowser)
{
    // With true, the file name part of the old field follows the chosen folder; with false, the
    // folder ends in '/' and has no name. A field that ends in '/' adds no name, and a folder that
    // already ends in '/' gets no second one.
    EXPECT_EQ(folderChoiceText(u8("/e/b"), u8("/d/a/clip.flv"), true), u8("/e/b/clip.flv"));
    EXPECT_EQ(folderChoiceText(u8("/e/b"), u8("/d/a/clip.flv"), false), u8("/e/b/"));
    EXPECT_EQ(folderChoiceText(u8("/"), u8("/d/a/clip.flv"), true), u8("/clip.flv"));
    EXPECT_EQ(folderChoiceText(u8("/e/b/"), u8("/d/a/"), true), u8("/e/b/"));
    EXPECT_EQ(folderChoiceText(u8("/e/b"), u8("clip.flv"), true), u8("/e/b/clip.flv"));
}

TEST(TextHelpers, AddExtension)
{
    struct Case {
        const char* name;
        const char* result;
    };
    // The extension is added unless the name already ends with it exactly, case included.
    // "/d/a/.flv" counts as ending with it, and a dot in a folder is ignored.
    const Case cases[] = {
        {"clip", "clip.flv"},
        {"clip.flv", "clip.flv"},
        {"clip.FLV", "clip.FLV.flv"},
        {"clip.mp4", "clip.mp4.flv"},
        {"/d/a.v/clip", "/d/a.v/clip.flv"},
        {"/d/a/.flv", "/d/a/.flv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Add_extension(u8(c.name), u8(".flv")), u8(c.result)) << c.name;
}

// An empty folder gives the fallback. An absolute folder is cleaned of "//" and "..", and a
// relative one is resolved against the base; each result ends in '/'.
TEST(SaveLocation, ResolveSaveFolder)
{
    struct Case {
        const char* folder;
        const char* result;
    };
    // Base "/w/cwd/", fallback "/home/u/Downloads/".
    const Case cases[] = {
        {"", "/home/u/Downloads/"},
        {"/abs/dir/", "/abs/dir/"},
        {"/abs//dir/../x/", "/abs/x/"},
        {"sub/", "/w/cwd/sub/"},
        {"./sub/deeper/", "/w/cwd/sub/deeper/"},
        {"../", "/w/"},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve_save_folder(u8(c.folder), u8("/w/cwd/"), u8("/home/u/Downloads/")), u8(c.result))
            << c.folder;
}

TEST(SaveLocation, UnusedFilePathNeverNamesAnExistingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/");
    // Creates an empty file of that name in the temporary folder, which is removed with dir.
    const auto touch = [&](const QString& name) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };

    EXPECT_EQ(Unused_file_path(folder + u8("Title.flv")), folder + u8("Title.flv"));
    touch(u8("Title.flv"));
    // Numbering starts at " (2)" before the extension and moves past every number already taken.
    EXPECT_EQ(Unused_file_path(folder + u8("Title.flv")), folder + u8("Title (2).flv"));
    touch(u8("Title (2).flv"));
    EXPECT_EQ(Unused_file_path(folder + u8("Title.flv")), folder + u8("Title (3).flv"));
    // Only the same extension is in the way.
    EXPECT_EQ(Unused_file_path(folder + u8("Title.mp4")), folder + u8("Title.mp4"));
    // A folder or a dangling link of that name is not overwritten either.
    ASSERT_TRUE(QDir(folder).mkdir(u8("clip.mp4")));
    // A directory, or a symbolic link whose target is missing, still takes the name.
    EXPECT_EQ(Unused_file_path(folder + u8("clip.mp4")), folder + u8("clip (2).mp4"));
    ASSERT_TRUE(QFile::link(folder + u8("nowhere"), folder + u8("gone.flv")));
    EXPECT_EQ(Unused_file_path(folder + u8("gone.flv")), folder + u8("gone (2).flv"));

    // A name at the length limit makes room for the number.
    const QString longName = QString(251, QChar(0x0436)).left(125) + QStringLiteral(".flv");
    ASSERT_EQ(longName.toUtf8().size(), 254);
    touch(longName);
    const QString next = fileNamePart(Unused_file_path(folder + longName));
    EXPECT_TRUE(next.endsWith(u8(" (2).flv")));
    EXPECT_LE(next.toUtf8().size(), kMaxFileNameBytes);
    // No replacement character means the shortening did not split a two-byte character.
    EXPECT_FALSE(next.contains(QChar::ReplacementCharacter));
}

TEST(TextHelpers, CutEndsAndRepeatString)
{
    // Cut_ends(text, front, back) drops front characters from the start and back from the end.
    // Dropping as many as the length or more gives an empty string.
    EXPECT_EQ(Cut_ends(u8("abcdef"), 2, 1), u8("cde"));
    EXPECT_EQ(Cut_ends(u8("abcdef"), 0, 0), u8("abcdef"));
    EXPECT_EQ(Cut_ends(u8("mp4:vol3/x.mp4"), 4, 0), u8("vol3/x.mp4"));
    EXPECT_EQ(Cut_ends(u8("clip.flv"), 0, 4), u8("clip"));
    EXPECT_EQ(Cut_ends(u8("abc"), 2, 2), QString());
    EXPECT_EQ(Cut_ends(u8("abc"), 5, 0), QString());

    // Repeat_string joins the given number of copies of its text.
    EXPECT_EQ(Repeat_string(u8("-"), 40), QString(40, QLatin1Char('-')));
    EXPECT_EQ(Repeat_string(u8("ab"), 3), u8("ababab"));
}

}  // namespace
