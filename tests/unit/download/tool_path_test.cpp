#include "download/tool_path.h"

#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(ToolPath, PathsWithASlashAreTakenFromTheProgramFolderUnlessAbsolute)
{
    struct Case {
        const char* setting;
        const char* programDir;
        const char* expected;
    };
    const Case cases[] = {
        {"tools/wget", "/opt/kovinta/", "/opt/kovinta/tools/wget"},
        {"tools/wget", "/opt/kovinta", "/opt/kovinta/tools/wget"},
        {"./rtmpdump", "/home/u/My Apps/", "/home/u/My Apps/./rtmpdump"},
        // An absolute path is used as it stands: putting the program folder in
        // front of it would name a file that cannot exist.
        {"/usr/local/bin/wget", "/opt/kovinta/", "/usr/local/bin/wget"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveToolPath(QString::fromUtf8(c.setting), QString::fromUtf8(c.programDir)),
                  QString::fromUtf8(c.expected))
            << c.setting;
}

class ToolPathOnPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPath = qgetenv("PATH");
        m_bin = test_env::freshDir(QStringLiteral("bin"));
        qputenv("PATH", QFile::encodeName(m_bin) + ':' + m_savedPath);
    }
    void TearDown() override { qputenv("PATH", m_savedPath); }

    QByteArray m_savedPath;
    QString m_bin;
};

TEST_F(ToolPathOnPath, BareNameIsLookedUpOnPathAndKeptWhenMissing)
{
    const QString tool = m_bin + QStringLiteral("/kovinta-fake-wget");
    test_env::writeFile(tool, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    EXPECT_EQ(resolveToolPath(QStringLiteral("kovinta-fake-wget"), QStringLiteral("/opt/kovinta/")), tool);
    // Not found: the bare name stays, so the start failure names what the user set.
    EXPECT_EQ(resolveToolPath(QStringLiteral("kovinta-no-such-tool"), QStringLiteral("/opt/kovinta/")),
              QStringLiteral("kovinta-no-such-tool"));
}

}  // namespace
