#include "core/app_error.h"
#include "settings/secret_box.h"
#include "settings/settings_file.h"
#include "settings_fields.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using settings_fields::documentedDefaults;

SecretBox testSecrets()
{
    return SecretBox(test_env::freshDir(QStringLiteral("key")) + QStringLiteral("/secret.key"));
}

// The text a shutdown with the documented defaults and no recent folders writes
// into a new file.
const QByteArray kFreshDefaults =
    "[Main]\n"
    "topmost=0\n"
    "sniff rutube links=0\n"
    "sniff http links=0\n"
    "sniff rtmp links=0\n"
    "sniff xml links=0\n"
    "sniff rutube video links=1\n"
    "sniff rutube list links=0\n"
    "popup on link=0\n"
    "auto name detection=0\n"
    "auto start downloading=0\n"
    "queue links=1\n"
    "save subtitles=0\n"
    "write metadata=1\n"
    "run with system=0\n"
    "timeout=60\n"
    "tries=3\n"
    "hls connections=4\n"
    "queue parallel=1\n"
    "video quality=0\n"
    "language=0\n"
    "\n"
    "[Proxy]\n"
    "proxy type=0\n"
    "proxy using=0\n"
    "proxy address=\n"
    "proxy username=\n"
    "proxy password=\n"
    "proxy port=0\n"
    "\n"
    "[Http]\n"
    "wget limit speed=0\n"
    "wget speed=200\n"
    "\n"
    "[Other]\n"
    "debug mode=0\n"
    "\n"
    "[Rtmp]\n"
    "rtmpdump flashver=WIN 10,1,102,64\n"
    "rtmpdump player=http://rutube.ru/player.swf\n";

// One shutdown: an old file (or none), the record and the recent folders in,
// the exact new file out. In the texts and the folders, "@A@", "@B@", ... stand
// for existing folders and "@GONE@" for one that does not exist.
struct SaveCase {
    const char* name;
    std::optional<QByteArray> before;
    std::function<void(TAppSettings&)> change;  // applied to the documented defaults
    QStringList history;
    QByteArray after;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveTable : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveTable, RecordGivesFileText)
{
    const SaveCase& c = GetParam();
    const QString dir = test_env::freshDir(QStringLiteral("save"));
    QList<std::pair<QString, QString>> names;
    for (const char letter : QByteArrayView("ABCDEFGHIJKL")) {
        const QString folder = dir + QStringLiteral("/folder ") + QLatin1Char(letter);
        ASSERT_TRUE(QDir().mkpath(folder));
        names.append({QLatin1Char('@') + QLatin1Char(letter) + QLatin1Char('@'), folder});
    }
    names.append({QStringLiteral("@GONE@"), dir + QStringLiteral("/gone")});
    const auto fill = [&](QString text) {
        for (const auto& [from, to] : names)
            text.replace(from, to);
        return text;
    };
    const auto fillBytes = [&](const QByteArray& text) {
        QByteArray out = text;
        for (const auto& [from, to] : names)
            out.replace(from.toUtf8(), to.toUtf8());
        return out;
    };

    const QString path = dir + QStringLiteral("/kovinta.ini");
    if (c.before)
        test_env::writeFile(path, fillBytes(*c.before));
    TAppSettings settings = documentedDefaults();
    c.change(settings);
    QStringList history;
    for (const QString& item : c.history)
        history.append(fill(item));

    Save_settings(path, settings, history, testSecrets());
    EXPECT_EQ(test_env::readFile(path), fillBytes(c.after));
}

const auto kNoChange = [](TAppSettings&) {};

INSTANTIATE_TEST_SUITE_P(
    Settings, SaveTable,
    ::testing::Values(
        SaveCase{"new_file_with_defaults", std::nullopt, kNoChange, {}, kFreshDefaults},
        SaveCase{"new_file_with_values_and_folders", std::nullopt,
                 [](TAppSettings& s) {
                     s.topmost = s.sniff_xml_links = s.sniff_rutube_list_links = s.auto_start_downloading = s.proxy_type = s.save_subtitles = true;
                     s.language = 2;
                     s.timeout = 255;
                     s.tries = 0;
                     s.proxy_address = QStringLiteral("прокси.local");
                     s.proxy_port = 65535;
                     s.wget_speed = -32768;
                     s.rtmpdump_player = QStringLiteral("http://127.0.0.1/player.swf");
                     // Read-only fields are never written, whatever they hold.
                     s.user_agent = QStringLiteral("changed in memory");
                     s.wget_binary = QStringLiteral("/usr/bin/wget");
                     s.minimize_on_close = true;
                     s.site_host = QStringLiteral("127.0.0.1");
                 },
                 {QStringLiteral("@A@"), QStringLiteral("@B@/")},
                 "[Main]\ntopmost=1\nsniff rutube links=0\nsniff http links=0\nsniff rtmp links=0\n"
                 "sniff xml links=1\nsniff rutube video links=1\nsniff rutube list links=1\npopup on link=0\nauto name detection=0\n"
                 "auto start downloading=1\nqueue links=1\nsave subtitles=1\nwrite metadata=1\n"
                 "run with system=0\ntimeout=255\ntries=0\nhls connections=4\nqueue parallel=1\nvideo quality=0\nlanguage=2\n\n"
                 "[Proxy]\nproxy type=1\nproxy using=0\nproxy address=прокси.local\nproxy username=\n"
                 "proxy password=\nproxy port=65535\n\n"
                 "[Http]\nwget limit speed=0\nwget speed=-32768\n\n"
                 "[Other]\ndebug mode=0\n\n"
                 "[Rtmp]\nrtmpdump flashver=WIN 10,1,102,64\nrtmpdump player=http://127.0.0.1/player.swf\n\n"
                 "[save]\n0=@A@\n1=@B@/\n"},
        SaveCase{"foreign_lines_stay_byte_for_byte",
                 "; kovinta settings\r\n"
                            "[MAIN]\r\n"
                            "  TopMost = 1  \r\n"
                            "wget binary = /opt/wget \r\n"
                            "unknown=\xff\xfe not utf-8\r\n"
                            "nul\0inside=1\r\n"
                            "timeout=7\r\n"
                            "timeout=8\r\n"
                            "\r\n"
                            "# trailing comment of Main\r\n"
                            "[Other]\r\n"
                            "user agent=My Agent/2.0\r\n"
                            "preserve filenames=0\r\n"
                            "[main]\r\n"
                            "tries=9\r\n"
                            "[Service]\r\n"
                            "site host=127.0.0.1\r\n"
                            "[Proxy]\r\n"
                            "proxy port=8080"_ba,
                 [](TAppSettings& s) { s.debug_mode = true; }, {},
                 "; kovinta settings\r\n"
                            "[MAIN]\r\n"
                            "TopMost=0\r\n"
                            "wget binary = /opt/wget \r\n"
                            "unknown=\xff\xfe not utf-8\r\n"
                            "nul\0inside=1\r\n"
                            "timeout=60\r\n"
                            "timeout=8\r\n"
                            "sniff rutube links=0\r\n"
                            "sniff http links=0\r\n"
                            "sniff rtmp links=0\r\n"
                            "sniff xml links=0\r\n"
                            "sniff rutube video links=1\r\n"
                            "sniff rutube list links=0\r\n"
                            "popup on link=0\r\n"
                            "auto name detection=0\r\n"
                            "auto start downloading=0\r\n"
                            "queue links=1\r\n"
                            "save subtitles=0\r\n"
                            "write metadata=1\r\n"
                            "run with system=0\r\n"
                            "tries=3\r\n"
                            "hls connections=4\r\n"
                            "queue parallel=1\r\n"
                            "video quality=0\r\n"
                            "language=0\r\n"
                            "\r\n"
                            "# trailing comment of Main\r\n"
                            "[Other]\r\n"
                            "user agent=My Agent/2.0\r\n"
                            "preserve filenames=0\r\n"
                            "debug mode=1\r\n"
                            "[main]\r\n"
                            "tries=9\r\n"
                            "[Service]\r\n"
                            "site host=127.0.0.1\r\n"
                            "[Proxy]\r\n"
                            "proxy port=0\r\n"
                            "proxy type=0\r\n"
                            "proxy using=0\r\n"
                            "proxy address=\r\n"
                            "proxy username=\r\n"
                            "proxy password=\r\n"
                            "\r\n"
                            "[Http]\r\n"
                            "wget limit speed=0\r\n"
                            "wget speed=200\r\n"
                            "\r\n"
                            "[Rtmp]\r\n"
                            "rtmpdump flashver=WIN 10,1,102,64\r\n"
                            "rtmpdump player=http://rutube.ru/player.swf\r\n"_ba},
        SaveCase{"twelve_folders_write_ten_and_drop_hand_written_ten_and_eleven",
                 kFreshDefaults + "\n[save]\n10=@K@\n11=@L@\n",
                 kNoChange,
                 {QStringLiteral("@A@"), QStringLiteral("@B@"), QStringLiteral("@C@"), QStringLiteral("@D@"),
                  QStringLiteral("@E@"), QStringLiteral("@F@"), QStringLiteral("@G@"), QStringLiteral("@H@"),
                  QStringLiteral("@I@"), QStringLiteral("@J@"), QStringLiteral("@K@"), QStringLiteral("@L@")},
                 kFreshDefaults + "\n[save]\n0=@A@\n1=@B@\n2=@C@\n3=@D@\n4=@E@\n5=@F@\n6=@G@\n7=@H@\n8=@I@\n9=@J@\n"},
        // An unplugged disk: its folder is left out, the ones after it are kept.
        SaveCase{"deleted_third_folder_is_skipped_and_older_positions_go",
                 kFreshDefaults + "\n[save]\n; recent folders\n0=@C@\n1=@D@\n2=@E@\nlast=@A@\n3=@F@\n02=@G@\n4=@H@\n",
                 kNoChange,
                 {QStringLiteral("@A@"), QStringLiteral("@B@"), QStringLiteral("@GONE@"), QStringLiteral("@D@")},
                 kFreshDefaults + "\n[save]\n; recent folders\n0=@A@\n1=@B@\n2=@D@\nlast=@A@\n02=@G@\n"},
        SaveCase{"empty_item_is_skipped", std::nullopt, kNoChange,
                 {QStringLiteral("@A@"), QString(), QStringLiteral("@B@")},
                 kFreshDefaults + "\n[save]\n0=@A@\n1=@B@\n"},
        SaveCase{"gone_first_folder_keeps_the_next_and_drops_the_rest",
                 kFreshDefaults + "\n[save]\n0=@A@\n1=@B@\nnote=kept\n[Extra]\nx=1\n",
                 kNoChange, {QStringLiteral("@GONE@"), QStringLiteral("@A@")},
                 kFreshDefaults + "\n[save]\n0=@A@\nnote=kept\n[Extra]\nx=1\n"},
        SaveCase{"no_folders_removes_every_position_and_keeps_the_rest",
                 kFreshDefaults + "\n[save]\n0=@A@\n1=@B@\nnote=kept\n[Extra]\nx=1\n",
                 kNoChange, {QStringLiteral("@GONE@")},
                 kFreshDefaults + "\n[save]\nnote=kept\n[Extra]\nx=1\n"},
        SaveCase{"folder_with_a_line_break_is_never_written_as_two_lines", std::nullopt, kNoChange,
                 {QStringLiteral("@A@"), QStringLiteral("@B@\n[Main]\ntopmost=1")},
                 kFreshDefaults + "\n[save]\n0=@A@\n"},
        SaveCase{"text_with_a_line_break_cannot_add_a_line", std::nullopt,
                 [](TAppSettings& s) { s.proxy_username = QStringLiteral("ann\r\n[Main]\r\ntopmost=1"); }, {},
                 QByteArray(kFreshDefaults).replace("proxy username=\n", "proxy username=ann\n")}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(SettingsSave, SavedRecordLoadsBackTheSame)
{
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    const SecretBox secrets = testSecrets();
    TAppSettings saved = documentedDefaults();
    saved.topmost = saved.proxy_using = saved.wget_limit_speed = true;
    saved.language = 1;
    saved.timeout = 15;
    saved.proxy_address = QStringLiteral("127.0.0.1");
    saved.proxy_username = QStringLiteral("пользователь");
    saved.proxy_password = QStringLiteral("p@ss wörd=;#");
    saved.proxy_port = 1080;
    saved.wget_speed = 1;
    saved.rtmpdump_flashver = QStringLiteral("LNX 9,0,124,2");
    saved.rtmpdump_player = QStringLiteral("http://127.0.0.1:8080/player.swf");
    Save_settings(path, saved, {}, secrets);

    TAppSettings loaded;
    Load_settings(path, loaded, secrets);
    EXPECT_EQ(settings_fields::differences(saved, loaded), "");
}

TEST(SettingsSave, PlainPasswordIsReadThenStoredOnlyProtected)
{
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    const SecretBox secrets = testSecrets();
    test_env::writeFile(path, "[Proxy]\nproxy password=  hunter2  \n");

    TAppSettings settings;
    Load_settings(path, settings, secrets);
    EXPECT_EQ(settings.proxy_password, QStringLiteral("hunter2"));

    Save_settings(path, settings, {}, secrets);
    const QByteArray text = test_env::readFile(path);
    EXPECT_FALSE(text.contains("hunter2"));
    EXPECT_TRUE(text.contains("\nproxy password=sodium:")) << text.toStdString();

    TAppSettings again;
    Load_settings(path, again, secrets);
    EXPECT_EQ(again.proxy_password, QStringLiteral("hunter2"));
}

TEST(SettingsSave, PasswordUnderAnotherKeyIsKeptAsStored)
{
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    TAppSettings settings = documentedDefaults();
    settings.proxy_password = QStringLiteral("secret");
    Save_settings(path, settings, {}, testSecrets());
    const QByteArray stored = test_env::readFile(path);
    const qsizetype at = stored.indexOf("proxy password=sodium:");
    ASSERT_GE(at, 0) << stored.toStdString();
    const QByteArray line = stored.mid(at, stored.indexOf('\n', at) - at);

    // The settings copied to a new home: the key there is another one.
    const SecretBox otherKey = testSecrets();
    TAppSettings loaded;
    Load_settings(path, loaded, otherKey);
    EXPECT_EQ(loaded.proxy_password, QString());
    EXPECT_EQ(loaded.proxy_password_unopened.toUtf8(), line.mid(QByteArrayView("proxy password=").size()));

    // Saved again unchanged: the line is the same, byte for byte.
    loaded.topmost = true;
    Save_settings(path, loaded, {}, otherKey);
    EXPECT_TRUE(test_env::readFile(path).contains(QByteArray(line + '\n')));

    // A new password typed replaces it.
    loaded.proxy_password = QStringLiteral("new one");
    loaded.proxy_password_unopened.clear();
    Save_settings(path, loaded, {}, otherKey);
    EXPECT_FALSE(test_env::readFile(path).contains(line));
    TAppSettings reloaded;
    Load_settings(path, reloaded, otherKey);
    EXPECT_EQ(reloaded.proxy_password, QStringLiteral("new one"));
    EXPECT_TRUE(reloaded.proxy_password_unopened.isEmpty());
}

TEST(SettingsSave, UnusableKeySavesTheRestAndNeverThePasswordInTheClear)
{
    const QString dir = test_env::freshDir();
    const QString path = dir + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, "[Proxy]\nproxy password=sodium:old\n");
    test_env::writeFile(dir + QStringLiteral("/file"), "not a folder");
    const SecretBox secrets(dir + QStringLiteral("/file/kovinta/secret.key"));
    TAppSettings settings = documentedDefaults();
    settings.proxy_password = QStringLiteral("hunter2");
    settings.tries = 9;

    try {
        Save_settings(path, settings, {}, secrets);
        ADD_FAILURE() << "a key that cannot be made must be reported";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + secrets.keyFilePath());
    }
    const QByteArray text = test_env::readFile(path);
    EXPECT_FALSE(text.contains("hunter2"));
    EXPECT_TRUE(text.contains("\nproxy password=sodium:old\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\ntries=9\n")) << text.toStdString();
}

// Saving over what cannot be read or written fails with the catalogue's message
// in the record's language, and nothing already there is lost.
void expectUnableToWrite(const QString& path, const TAppSettings& settings, const QString& expected)
{
    try {
        Save_settings(path, settings, {}, testSecrets());
        ADD_FAILURE() << "saving to " << path.toStdString() << " should fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), expected);
    }
}

TEST(SettingsSave, DirectoryInPlaceOfTheFileIsAnErrorAndStays)
{
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path + QStringLiteral("/inside.txt"), "keep");
    TAppSettings russian = documentedDefaults();
    russian.language = 1;
    expectUnableToWrite(path, russian, QStringLiteral("Невозможно записать в ") + path);
    EXPECT_EQ(test_env::readFile(path + QStringLiteral("/inside.txt")), "keep");
}

TEST(SettingsSave, ParentThatIsAFileIsAnError)
{
    const QString dir = test_env::freshDir();
    test_env::writeFile(dir + QStringLiteral("/plain"), "keep");
    const QString path = dir + QStringLiteral("/plain/kovinta/kovinta.ini");
    expectUnableToWrite(path, documentedDefaults(), QStringLiteral("Unable to write to ") + path);
    EXPECT_EQ(test_env::readFile(dir + QStringLiteral("/plain")), "keep");
}

TEST(SettingsSave, MissingProgramFolderIsCreated)
{
    const QString path = test_env::freshDir() + QStringLiteral("/config/kovinta/kovinta.ini");
    Save_settings(path, documentedDefaults(), {}, testSecrets());
    EXPECT_EQ(test_env::readFile(path), kFreshDefaults);
}

TEST(SettingsSave, UnreadableFileIsAnErrorAndStays)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: mode 000 does not stop root from reading";
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, "[Main]\nmine=1\n");
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    expectUnableToWrite(path, documentedDefaults(), QStringLiteral("Unable to write to ") + path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(test_env::readFile(path), "[Main]\nmine=1\n");
}

TEST(SettingsSave, ReadOnlyFolderIsAnErrorAndTheFileStays)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a read-only folder does not stop root from writing";
    const QString dir = test_env::freshDir();
    const QString path = dir + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, "[Main]\nmine=1\n");
    ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    expectUnableToWrite(path, documentedDefaults(), QStringLiteral("Unable to write to ") + path +
                                                        QStringLiteral(": Permission denied"));
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(test_env::readFile(path), "[Main]\nmine=1\n");
}

// A write that fails half way (here the file size limit, which binds root as
// well) leaves the old file whole.
TEST(SettingsSave, FailedWriteLeavesTheOldBytes)
{
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    const QByteArray old = "; old\n[Main]\ntopmost=1\n";
    test_env::writeFile(path, old);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    expectUnableToWrite(path, documentedDefaults(),
                        QStringLiteral("Unable to write to ") + path + QStringLiteral(": File too large"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(test_env::readFile(path), old);
    const QStringList left = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    // No temporary file is left; the lock file stays for the next save.
    EXPECT_EQ(left, (QStringList{QStringLiteral("kovinta.ini"), QStringLiteral("kovinta.ini.lock")}));
}

TEST(SettingsSave, SymlinkIsWrittenThroughAndKept)
{
    const QString dir = test_env::freshDir();
    const QString target = dir + QStringLiteral("/real/kovinta.ini");
    const QString link = dir + QStringLiteral("/kovinta.ini");
    test_env::writeFile(target, "; mine\n");
    ASSERT_TRUE(QFile::link(target, link));

    Save_settings(link, documentedDefaults(), {}, testSecrets());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test_env::readFile(target), QByteArray("; mine\n\n" + kFreshDefaults));
}

TEST(SettingsSave, DanglingSymlinkGetsItsTargetCreated)
{
    const QString dir = test_env::freshDir();
    const QString target = dir + QStringLiteral("/target.ini");
    const QString link = dir + QStringLiteral("/kovinta.ini");
    ASSERT_TRUE(QFile::link(target, link));

    Save_settings(link, documentedDefaults(), {}, testSecrets());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test_env::readFile(target), kFreshDefaults);
}

TEST(SettingsSave, GarbageHugeLineAndManyLinesSurvive)
{
    QByteArray garbage;
    quint32 x = 777;
    for (int i = 0; i < 64 * 1024; ++i) {
        x = x * 1103515245u + 12345u;
        garbage.append(static_cast<char>(x >> 16));
    }
    QByteArray many;
    for (int i = 0; i < 100000; ++i)
        many += "line " + QByteArray::number(i) + "\n";
    const QByteArray huge = "[Other]\nuser agent=" + QByteArray(1 << 20, 'u') + "\n";
    // The garbage sits in a section of its own (a line of it with '=' would
    // otherwise be a key of [Other]) and ends the file, so that its last line
    // has no line break.
    const QByteArray tail = "[garbage]\n" + garbage + "\n" + garbage;
    const QByteArray before = huge + many + tail;

    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, before);
    Save_settings(path, documentedDefaults(), {}, testSecrets());
    const QByteArray after = test_env::readFile(path);

    // [Other]'s own key goes after its last key line, the user agent; all else is
    // kept in place, and the sections the garbage lacks follow it.
    ASSERT_TRUE(after.startsWith(QByteArray(huge + "debug mode=0\n" + many + tail)))
        << "first bytes differ";
    EXPECT_EQ(after.count("\n[Main]\n"), 1);
}

struct HistoryCase {
    const char* name;
    QByteArray ini;
    QStringList expected;  // "@A@" ... as in SaveTable
};

void PrintTo(const HistoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class HistoryTable : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryTable, SectionGivesFolders)
{
    const QString dir = test_env::freshDir(QStringLiteral("history"));
    QByteArray ini = GetParam().ini;
    QStringList expected = GetParam().expected;
    for (const char letter : QByteArrayView("ABCD")) {
        const QString token = QLatin1Char('@') + QLatin1Char(letter) + QLatin1Char('@');
        const QString folder = dir + QStringLiteral("/папка ") + QLatin1Char(letter);
        ASSERT_TRUE(QDir().mkpath(folder));
        ini.replace(token.toUtf8(), folder.toUtf8());
        expected.replaceInStrings(token, folder);
    }
    ini.replace("@GONE@", (dir + QStringLiteral("/gone")).toUtf8());
    const QString path = dir + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, ini);
    EXPECT_EQ(Read_save_history(path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, HistoryTable,
    ::testing::Values(
        HistoryCase{"in_key_order", "[save]\n1=@B@\n0=@A@\n2=@C@\n",
                    {QStringLiteral("@A@"), QStringLiteral("@B@"), QStringLiteral("@C@")}},
        HistoryCase{"keys_beyond_the_count_are_not_read", "[save]\n0=@A@\n1=@B@\n5=@C@\n",
                    {QStringLiteral("@A@"), QStringLiteral("@B@")}},
        HistoryCase{"stale_and_empty_entries_are_skipped", "[save]\n0=@GONE@\n1=\n2=@C@\n3=  @D@  \n",
                    {QStringLiteral("@C@"), QStringLiteral("@D@")}},
        HistoryCase{"section_name_any_case_first_duplicate_wins", "[SAVE]\n0=@A@\n0=@B@\n[save]\n1=@C@\n",
                    {QStringLiteral("@A@")}},
        HistoryCase{"no_section", "[Main]\ntopmost=1\n", {}},
        HistoryCase{"comments_are_not_entries", "[save]\n;0=x\n#1=y\n1=@B@\n", {}}),
    [](const ::testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.name); });

TEST(SaveHistory, MissingFileAndDirectoryGiveNothing)
{
    const QString dir = test_env::freshDir();
    EXPECT_TRUE(Read_save_history(dir + QStringLiteral("/none.ini")).isEmpty());
    EXPECT_TRUE(Read_save_history(dir).isEmpty());
}

TEST(SaveHistory, HundredThousandEntries)
{
    const QString dir = test_env::freshDir();
    QByteArray ini = "[save]\n0=" + dir.toUtf8() + "\n";
    for (int i = 1; i < 100000; ++i)
        ini += QByteArray::number(i) + "=" + dir.toUtf8() + "/gone" + QByteArray::number(i) + "\n";
    const QString path = dir + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, ini);
    EXPECT_EQ(Read_save_history(path), QStringList{dir});
}

TEST(SaveHistory, MergeKeepsWhatOtherProgramsAdded)
{
    const auto list = [](const char* letters) {
        QStringList folders;
        for (const char* c = letters; *c; ++c)
            folders << QString(QLatin1Char(*c));
        return folders;
    };
    struct Case {
        const char* mine;
        const char* loaded;
        const char* current;
        const char* merged;
    };
    const Case cases[] = {
        {"AB", "B", "B", "AB"},          // nobody else wrote
        {"AB", "B", "CB", "ABC"},        // another program added C meanwhile
        {"A", "AB", "AB", "A"},          // B fell off this program's list: it stays off
        {"AB", "B", "", "AB"},           // the file went away
        {"DAB", "AB", "EFAB", "DABEF"},  // two additions elsewhere, in the file's order
    };
    for (const Case& c : cases)
        EXPECT_EQ(Merge_save_history(list(c.mine), list(c.loaded), list(c.current)), list(c.merged))
            << c.mine << " " << c.loaded << " " << c.current;
}

TEST(SaveHistory, ProgramsSavingAtOnceLoseNoFolder)
{
    // Each thread stands for a headless download beside the others: it read the
    // file at its start, used its own folder and writes the list back.
    const QString dir = test_env::freshDir(QStringLiteral("concurrent"));
    const QString path = dir + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, "[Main]\ntopmost=1\n");
    const QStringList loaded = Read_save_history(path);
    constexpr int kPrograms = 8;
    QStringList folders;
    for (int i = 0; i < kPrograms; ++i) {
        folders << dir + QStringLiteral("/folder%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(folders.last()));
    }
    std::vector<std::thread> programs;
    std::atomic<int> failures = 0;
    for (int i = 0; i < kPrograms; ++i) {
        programs.emplace_back([&, i] {
            try {
                Save_save_history(path, QStringList{folders[i]} + loaded, loaded, false);
            } catch (...) {
                ++failures;
            }
        });
    }
    for (std::thread& program : programs)
        program.join();
    EXPECT_EQ(failures.load(), 0);
    QStringList saved = Read_save_history(path);
    saved.sort();
    EXPECT_EQ(saved, folders);
    // Only the folders were written: the rest of the file is as it was.
    EXPECT_TRUE(test_env::readFile(path).startsWith("[Main]\ntopmost=1\n\n[save]\n"));
}

TEST(SaveHistory, AHeadlessSaveTouchesNothingButTheFolders)
{
    const QString dir = test_env::freshDir(QStringLiteral("headless"));
    const QString path = dir + QStringLiteral("/kovinta.ini");
    const QByteArray before = "; mine\n[Main]\n  topmost = 1 \n[Proxy]\nproxy password=sodium:opaque\n";
    test_env::writeFile(path, before);
    Save_save_history(path, {dir}, {}, false);
    EXPECT_EQ(test_env::readFile(path), before + "\n[save]\n0=" + dir.toUtf8() + "\n");
}

// Only the program's own temporary names (".kovinta.ini.save-" and six letters
// or digits) are cleaned at start; the user's files beside the settings, whatever
// their names, survive a start, a load and a save.
TEST(SettingsSave, TemporaryFilesOfAnInterruptedSaveAreRemoved)
{
    const QString dir = test_env::freshDir(QStringLiteral("stale"));
    const QString path = dir + QStringLiteral("/kovinta.ini");
    const QStringList stale{QStringLiteral(".kovinta.ini.save-Ab3dE9"), QStringLiteral(".kovinta.ini.save-000000")};
    const QStringList users{QStringLiteral("kovinta.ini.backup"), QStringLiteral("kovinta.ini.old123"),
                            QStringLiteral("kovinta.ini.Ab3dE9"), QStringLiteral("kovinta.ini.bak"),
                            QStringLiteral(".kovinta.ini.save-Ab3dE9x"), QStringLiteral(".other.ini.save-Ab3dE9"),
                            QStringLiteral("other.ini.Ab3dE9"), QStringLiteral("log.txt")};
    test_env::writeFile(path, "[Main]\ntopmost=1\n");
    for (const QString& name : stale)
        test_env::writeFile(dir + QLatin1Char('/') + name, "x");
    for (const QString& name : users)
        test_env::writeFile(dir + QLatin1Char('/') + name, "the user's " + name.toUtf8());

    // What a start does: the clean-up, the load, and at the end a save.
    Remove_stale_save_files(path);
    TAppSettings loaded = documentedDefaults();
    Load_settings(path, loaded, testSecrets());
    EXPECT_TRUE(loaded.topmost);
    Save_settings(path, loaded, {}, testSecrets());

    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(dir + QLatin1Char('/') + name)) << name.toStdString();
    for (const QString& name : users)
        EXPECT_EQ(test_env::readFile(dir + QLatin1Char('/') + name), "the user's " + name.toUtf8())
            << name.toStdString();
    // The save left no temporary file of its own.
    QStringList expected = users + QStringList{QStringLiteral("kovinta.ini"), QStringLiteral("kovinta.ini.lock")};
    expected.sort();
    QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, expected);
    // A missing folder is no error and is not created.
    Remove_stale_save_files(dir + QStringLiteral("/none/kovinta.ini"));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/none")));
}

// A replaced file keeps the permissions it had (a user's 0600 stays private).
TEST(SettingsSave, PermissionsOfTheFileAreKept)
{
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, "; mine\n");
    const QFile::Permissions privateOnes = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(path, privateOnes));
    Save_settings(path, documentedDefaults(), {}, testSecrets());
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), privateOnes);
    const QFile::Permissions shared = privateOnes | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    Save_save_history(path, {}, {}, false);
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), shared);
    EXPECT_TRUE(test_env::readFile(path).startsWith("; mine\n"));
}

}  // namespace
