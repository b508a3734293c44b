#include "settings/autostart.h"
#include "test_environment.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(Autostart, ExecArgumentsAreQuotedByTheDesktopEntryRules)
{
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"/usr/bin/kovinta", R"("/usr/bin/kovinta")"},
        {"/opt/my apps/kovinta", R"("/opt/my apps/kovinta")"},
        {R"(/opt/a"b/kovinta)", R"("/opt/a\\"b/kovinta")"},
        {"/opt/$HOME/`x`/kovinta", R"("/opt/\\$HOME/\\`x\\`/kovinta")"},
        {R"(/opt/back\slash/kovinta)", R"("/opt/back\\\\slash/kovinta")"},
        {"/opt/100%/kovinta", R"("/opt/100%%/kovinta")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.quoted)) << c.argument;
}

TEST(Autostart, WritingAndRemovingTheEntry)
{
    const QString path = Autostart_entry_path();
    EXPECT_EQ(path, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/kovinta.desktop"));
    EXPECT_TRUE(Delete_autostart_entry());  // nothing there: not an error

    ASSERT_TRUE(Write_autostart_entry(QStringLiteral("/opt/old place/kovinta")));
    ASSERT_TRUE(Write_autostart_entry(QStringLiteral("/opt/new place/kovinta")));
    const QByteArray entry = test_env::readFile(path);
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/new place/kovinta\" --tray\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("old place"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));

    EXPECT_TRUE(Delete_autostart_entry());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Autostart, TheEntryPassesTheDesktopFileValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    ASSERT_TRUE(Write_autostart_entry(QStringLiteral("/opt/a \"quoted\" $dir/kovinta")));
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(validator, {Autostart_entry_path()});
    ASSERT_TRUE(check.waitForFinished(20000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    EXPECT_TRUE(Delete_autostart_entry());
}
