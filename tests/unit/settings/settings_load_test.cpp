#include "settings/secret_box.h"
#include "settings/settings_file.h"
#include "settings_fields.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

using settings_fields::differences;
using settings_fields::documentedDefaults;

// Load into a record that starts with every field zeroed, as at program start.
TAppSettings loadFrom(const QString& path)
{
    TAppSettings got;
    const SecretBox secrets(test_env::freshDir(QStringLiteral("key")) + QStringLiteral("/secret.key"));
    Load_settings(path, got, secrets);
    return got;
}

TAppSettings loadText(const QByteArray& ini)
{
    const QString path = test_env::freshDir(QStringLiteral("load")) + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, ini);
    return loadFrom(path);
}

struct LoadCase {
    const char* name;
    QByteArray ini;
    std::function<void(TAppSettings&)> expect;  // applied to the documented defaults
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, FileTextGivesFields)
{
    TAppSettings want = documentedDefaults();
    GetParam().expect(want);
    EXPECT_EQ(differences(want, loadText(GetParam().ini)), "");
}

const QByteArray kLong2046 = QByteArray(2046, 'a');

INSTANTIATE_TEST_SUITE_P(
    Settings, LoadTable,
    ::testing::Values(
        LoadCase{"empty_file", "", [](TAppSettings&) {}},
        LoadCase{"every_written_key",
                 "[Main]\ntopmost=1\nlanguage=1\nsniff rutube links=1\nsniff http links=1\nsniff rtmp links=1\n"
                 "sniff xml links=1\nsniff rutube list links=1\npopup on link=1\nrun with system=1\nauto name detection=1\n"
                 "auto start downloading=1\nsave subtitles=1\nwrite metadata=0\ntimeout=30\ntries=7\n"
                 "[Proxy]\nproxy using=1\nproxy type=1\nproxy address=proxy.local\nproxy username=ann\n"
                 "proxy port=3128\n[Http]\nwget limit speed=1\nwget speed=-5\n[Other]\ndebug mode=1\n"
                 "[Rtmp]\nrtmpdump flashver=LNX 11,2,202,235\nrtmpdump player=http://127.0.0.1/p.swf\n",
                 [](TAppSettings& s) {
                     s.topmost = s.sniff_rutube_links = s.sniff_http_links = s.sniff_rtmp_links = true;
                     s.sniff_xml_links = s.popup_on_link = s.run_with_system = s.auto_name_detection = true;
                     s.sniff_rutube_list_links = true;
                     s.auto_start_downloading = s.proxy_using = s.proxy_type = s.wget_limit_speed = true;
                     s.debug_mode = s.save_subtitles = true;
                     s.write_metadata = false;
                     s.language = 1;
                     s.timeout = 30;
                     s.tries = 7;
                     s.proxy_address = QStringLiteral("proxy.local");
                     s.proxy_username = QStringLiteral("ann");
                     s.proxy_port = 3128;
                     s.wget_speed = -5;
                     s.rtmpdump_flashver = QStringLiteral("LNX 11,2,202,235");
                     s.rtmpdump_player = QStringLiteral("http://127.0.0.1/p.swf");
                 }},
        LoadCase{"read_only_keys",
                 "[Main]\nrtmpdump binary=/opt/rtmpdump\nwget binary=bin/wget\nffmpeg binary=/opt/ff/ffmpeg\n"
                 "sniff rutube video links=0\n[Other]\nminimize on close=1\n"
                 "user agent=Agent/1.0\npreserve filenames=0\nget name timeout=9\n",
                 [](TAppSettings& s) {
                     s.rtmpdump_binary = QStringLiteral("/opt/rtmpdump");
                     s.wget_binary = QStringLiteral("bin/wget");
                     s.ffmpeg_binary = QStringLiteral("/opt/ff/ffmpeg");
                     s.sniff_rutube_video_links = false;
                     s.minimize_on_close = true;
                     s.user_agent = QStringLiteral("Agent/1.0");
                     s.preserve_filenames = false;
                     s.get_name_timeout = 9;
                 }},
        LoadCase{"service_section_and_player_default_follows_site_host",
                 "[Service]\nsite host=127.0.0.1:8080\ndescriptor host=127.0.0.1:8081\n"
                 "track info prefix=http://127.0.0.1:8080/trackinfo/\nvideo prefix=http://127.0.0.1:8082/\n"
                 "api prefix=http://127.0.0.1:8080/api/\n",
                 [](TAppSettings& s) {
                     s.site_host = QStringLiteral("127.0.0.1:8080");
                     s.descriptor_host = QStringLiteral("127.0.0.1:8081");
                     s.track_info_prefix = QStringLiteral("http://127.0.0.1:8080/trackinfo/");
                     s.video_prefix = QStringLiteral("http://127.0.0.1:8082/");
                     s.api_prefix = QStringLiteral("http://127.0.0.1:8080/api/");
                     s.rtmpdump_player = QStringLiteral("http://127.0.0.1:8080/player.swf");
                 }},
        // The agent once written as the default is refused by the service today.
        LoadCase{"former_default_agent_counts_as_unset",
                 "[Other]\nuser agent=Opera/9.80 (Windows NT 6.1; U; ru) Presto/2.6.30 Version/10.63\n",
                 [](TAppSettings&) {}},
        LoadCase{"empty_text_value_is_empty_not_default", "[Other]\nuser agent=\n[Rtmp]\nrtmpdump flashver=  \n",
                 [](TAppSettings& s) {
                     s.user_agent.clear();
                     s.rtmpdump_flashver.clear();
                 }},
        LoadCase{"switch_values", "[Main]\ntopmost=yes\nsniff rutube links=0x1\nsniff http links=$1\n"
                                  "sniff rtmp links=-1\nsniff xml links=0\npopup on link=0x\nrun with system=1.0\n",
                 [](TAppSettings& s) {
                     s.sniff_rutube_links = s.sniff_http_links = s.sniff_rtmp_links = true;
                 }},
        LoadCase{"language_loads_as_switch", "[Main]\nlanguage=2\n", [](TAppSettings& s) { s.language = 1; }},
        LoadCase{"language_large_still_one", "[Main]\nlanguage=$100\n", [](TAppSettings& s) { s.language = 1; }},
        LoadCase{"numbers_in_range", "[Main]\ntimeout=255\ntries=0\n[Proxy]\nproxy port=0xFFFF\n[Http]\nwget speed=-32768\n",
                 [](TAppSettings& s) {
                     s.timeout = 255;
                     s.tries = 0;
                     s.proxy_port = 65535;
                     s.wget_speed = -32768;
                 }},
        LoadCase{"hls_connections_as_given", "[Main]\nhls connections=16\n",
                 [](TAppSettings& s) { s.hls_connections = 16; }},
        // 0 would fetch nothing, and many connections only make servers refuse.
        LoadCase{"hls_connections_held_within_1_to_16", "[Main]\nhls connections=0\n",
                 [](TAppSettings& s) { s.hls_connections = 1; }},
        LoadCase{"hls_connections_above_16_are_16", "[Main]\nhls connections=200\n",
                 [](TAppSettings& s) { s.hls_connections = 16; }},
        LoadCase{"queue_parallel_as_given", "[Main]\nqueue parallel=3\n",
                 [](TAppSettings& s) { s.queue_parallel = 3; }},
        LoadCase{"queue_parallel_held_within_1_to_4", "[Main]\nqueue parallel=0\n",
                 [](TAppSettings& s) { s.queue_parallel = 1; }},
        LoadCase{"queue_parallel_above_4_is_4", "[Main]\nqueue parallel=9\n",
                 [](TAppSettings& s) { s.queue_parallel = 4; }},
        // Any height, not only the window's choices: the user wrote it.
        LoadCase{"video_quality_any_height_kept", "[Main]\nvideo quality=180\n",
                 [](TAppSettings& s) { s.video_quality = 180; }},
        LoadCase{"video_quality_not_a_height_is_best", "[Main]\nvideo quality=-720\n", [](TAppSettings&) {}},
        LoadCase{"numbers_out_of_range_give_default",
                 "[Main]\ntimeout=256\ntries=-1\n[Proxy]\nproxy port=65536\n[Http]\nwget speed=32768\n"
                 "[Other]\nget name timeout=99999999999999999999\n",
                 [](TAppSettings&) {}},
        LoadCase{"numbers_not_integers_give_default", "[Main]\ntimeout=6 0\ntries=three\n[Http]\nwget speed=$\n",
                 [](TAppSettings&) {}},
        LoadCase{"names_any_case_blanks_ignored",
                 "  [ mAiN ]  \n  TopMost   =   1   \n\tTIMEOUT\t=\t 0X1e \r\n[OTHER]\nUser Agent =  spaced agent  \n",
                 [](TAppSettings& s) {
                     s.topmost = true;
                     s.timeout = 30;
                     s.user_agent = QStringLiteral("spaced agent");
                 }},
        LoadCase{"crlf_file", "[Main]\r\ntopmost=1\r\ntries=5\r\n", [](TAppSettings& s) {
                     s.topmost = true;
                     s.tries = 5;
                 }},
        LoadCase{"first_duplicate_wins", "[Main]\ntries=5\ntries=6\n[main]\ntopmost=1\ntries=7\n",
                 [](TAppSettings& s) { s.tries = 5; }},
        LoadCase{"comments_and_keys_outside_sections",
                 "topmost=1\n[Main]\n;topmost=1\n#tries=9\n; [Other]\ndebug mode=1\n",
                 [](TAppSettings&) {}},
        LoadCase{"utf8_texts", "[Proxy]\nproxy address=прокси.пример\nproxy username=Ёжик\n",
                 [](TAppSettings& s) {
                     s.proxy_address = QStringLiteral("прокси.пример");
                     s.proxy_username = QStringLiteral("Ёжик");
                 }},
        LoadCase{"value_cut_at_2047_bytes_on_a_character_boundary",
                 "[Other]\nuser agent=" + kLong2046 + "жжж\n[Proxy]\nproxy address=" + kLong2046 + "bcd\n",
                 [](TAppSettings& s) {
                     s.user_agent = QString::fromLatin1(kLong2046);
                     s.proxy_address = QString::fromLatin1(kLong2046 + 'b');
                 }},
        LoadCase{"garbled_header_and_lines_without_equals",
                 "[Main\ntopmost=1\n[Other]\ndebug mode\nminimize on close=1\n",
                 [](TAppSettings& s) { s.minimize_on_close = true; }}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The unreadable and odd files: Load never fails and gives the defaults for
// whatever it cannot read.
TEST(SettingsLoad, MissingFileGivesDefaultsAndIsNotCreated)
{
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    EXPECT_EQ(differences(documentedDefaults(), loadFrom(path)), "");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SettingsLoad, UnreadablePathsGiveDefaults)
{
    const QString dir = test_env::freshDir();
    const QString folder = dir + QStringLiteral("/folder.ini");
    QDir().mkpath(folder);
    const QString dangling = dir + QStringLiteral("/dangling.ini");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/nowhere.ini"), dangling));

    EXPECT_EQ(differences(documentedDefaults(), loadFrom(folder)), "");
    EXPECT_EQ(differences(documentedDefaults(), loadFrom(dangling)), "");
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/nowhere.ini")));
}

TEST(SettingsLoad, FileWithoutReadPermissionGivesDefaults)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: mode 000 does not stop root from reading";
    const QString path = test_env::freshDir() + QStringLiteral("/kovinta.ini");
    test_env::writeFile(path, "[Main]\ntopmost=1\n");
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    EXPECT_EQ(differences(documentedDefaults(), loadFrom(path)), "");
}

TEST(SettingsLoad, BinaryGarbageGivesDefaults)
{
    // Deterministic bytes of every value, NUL, CR and LF and '[' included.
    QByteArray garbage;
    quint32 x = 12345;
    for (int i = 0; i < 64 * 1024; ++i) {
        x = x * 1103515245u + 12345u;
        garbage.append(static_cast<char>(x >> 16));
    }
    EXPECT_EQ(differences(documentedDefaults(), loadText(garbage)), "");
}

TEST(SettingsLoad, MegabyteLineAndHundredThousandLines)
{
    QByteArray ini = "[Other]\nuser agent=" + QByteArray(1 << 20, 'u') + "\n";
    for (int i = 0; i < 100000; ++i)
        ini += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    ini += "[Main]\ntopmost=1\n[main]\ntopmost=0\n";

    TAppSettings want = documentedDefaults();
    want.user_agent = QString(2047, QLatin1Char('u'));
    want.topmost = true;
    EXPECT_EQ(differences(want, loadText(ini)), "");
}

}  // namespace
