#include "core/messages.h"
#include "core/program_folder.h"
#include "test_environment.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(ProgramFolder, PortableWhenTheSettingsStandBesideTheExecutable)
{
    const QString exeDir = test_env::freshDir(QStringLiteral("portable"));
    test_env::writeFile(exeDir + QStringLiteral("/kovinta.ini"), "");
    const ProgramFolder folder = ProgramFolder::locate(exeDir);
    EXPECT_TRUE(folder.portable);
    EXPECT_EQ(folder.dir, exeDir + QLatin1Char('/'));
    EXPECT_EQ(folder.saveDir, exeDir + QLatin1Char('/'));
}

TEST(ProgramFolder, OtherwiseTheUsersConfigFolderAndDownloads)
{
    const QString exeDir = test_env::freshDir(QStringLiteral("installed"));
    const ProgramFolder folder = ProgramFolder::locate(exeDir);
    EXPECT_FALSE(folder.portable);
    EXPECT_EQ(folder.dir, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/kovinta/"));
    EXPECT_EQ(folder.saveDir, test_env::home() + QStringLiteral("/Downloads/"));
    EXPECT_FALSE(QDir(folder.dir).exists());  // created only when first written
    EXPECT_TRUE(folder.ensureExists());
    EXPECT_TRUE(QDir(folder.dir).exists());
}

TEST(ProgramFolder, UsersOwnDataFileWinsOverTheShippedOne)
{
    const QString exeDir = test_env::freshDir(QStringLiteral("bin"));
    const QString shipped = QDir::cleanPath(exeDir + QStringLiteral("/../share/kovinta")) + QLatin1Char('/');
    ProgramFolder folder = ProgramFolder::locate(exeDir);
    folder.dir = test_env::freshDir(QStringLiteral("own")) + QLatin1Char('/');
    EXPECT_EQ(folder.dataFile(QStringLiteral("regexp.txt")), folder.dir + QStringLiteral("regexp.txt"));
    test_env::writeFile(shipped + QStringLiteral("regexp.txt"), "shipped");
    EXPECT_EQ(folder.dataFile(QStringLiteral("regexp.txt")), shipped + QStringLiteral("regexp.txt"));
    test_env::writeFile(folder.dir + QStringLiteral("regexp.txt"), "own");
    EXPECT_EQ(folder.dataFile(QStringLiteral("regexp.txt")), folder.dir + QStringLiteral("regexp.txt"));
}

TEST(MessageCatalogue, EveryMessageHasBothTexts)
{
    ASSERT_GT(messageCount(), 0);
    for (int id = 0; id < messageCount(); ++id) {
        EXPECT_FALSE(messageText(static_cast<Msg>(id), false).isEmpty()) << id;
        EXPECT_FALSE(messageText(static_cast<Msg>(id), true).isEmpty()) << id;
    }
    EXPECT_EQ(messageText(Msg::CriticalErrorTag, false), QStringLiteral("[Critical error] "));
    EXPECT_EQ(messageText(Msg::CriticalErrorTag, true), QStringLiteral("[Критическая ошибка] "));
}
