#include "core/app_error.h"
#include "settings/secret_box.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString newKeyPath()
{
    return test_env::freshDir(QStringLiteral("secret")) + QStringLiteral("/data/kovinta/secret.key");
}

int modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return static_cast<int>(st.st_mode & 07777);
}

TEST(SecretBox, RoundTripWithAKeyMadeOnFirstUse)
{
    const QString keyPath = newKeyPath();
    const QString password = QStringLiteral("pässwörd — секрет =;#");
    const QString stored = SecretBox(keyPath).protect(password);

    EXPECT_TRUE(SecretBox::isProtected(stored));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("sodium:")));
    EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
    // Another object with the same key file (the next start of the program).
    EXPECT_EQ(SecretBox(keyPath).unprotect(stored), password);
    EXPECT_EQ(SecretBox(keyPath).unprotect(SecretBox(keyPath).protect(QString())), QString());
}

TEST(SecretBox, KeyFileIsPrivate)
{
    const QString keyPath = newKeyPath();
    SecretBox(keyPath).protect(QStringLiteral("x"));

    EXPECT_EQ(QFileInfo(keyPath).size(), 32);
    EXPECT_EQ(modeOf(keyPath), 0600);
    EXPECT_EQ(modeOf(QFileInfo(keyPath).absolutePath()), 0700);
    // No temporary file is left beside the key.
    EXPECT_EQ(QDir(QFileInfo(keyPath).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("secret.key")});
}

TEST(SecretBox, EachProtectionUsesAFreshNonce)
{
    const SecretBox box(newKeyPath());
    EXPECT_NE(box.protect(QStringLiteral("same")), box.protect(QStringLiteral("same")));
}

TEST(SecretBox, DamagedOrForeignValuesDoNotOpen)
{
    const QString keyPath = newKeyPath();
    const SecretBox box(keyPath);
    const QString good = box.protect(QStringLiteral("hunter2"));
    // A character well inside the text: every bit of it is data (the last ones
    // may carry padding bits that decoding ignores).
    QString flipped = good;
    const qsizetype inside = SecretBox::prefix().size() + 10;
    flipped[inside] = flipped[inside] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    const QString cases[] = {
        flipped,                                 // ciphertext changed
        good.left(good.size() - 8),              // cut short
        QStringLiteral("sodium:"),               // nothing sealed
        QStringLiteral("sodium:not*base64!"),    // not base64
        QStringLiteral("hunter2"),               // plain, not protected at all
        SecretBox(newKeyPath()).protect(QStringLiteral("hunter2")),  // sealed under another key
    };
    for (const QString& stored : cases)
        EXPECT_EQ(box.unprotect(stored), std::nullopt) << stored.toStdString();
}

TEST(SecretBox, OpeningWithoutAKeyFileCreatesNone)
{
    const QString keyPath = newKeyPath();
    const QString stored = SecretBox(newKeyPath()).protect(QStringLiteral("x"));
    EXPECT_EQ(SecretBox(keyPath).unprotect(stored), std::nullopt);
    EXPECT_FALSE(QFile::exists(keyPath));
}

TEST(SecretBox, DamagedKeyFileIsNeitherUsedNorReplaced)
{
    const QString keyPath = newKeyPath();
    test_env::writeFile(keyPath, "too short");
    EXPECT_THROW(SecretBox(keyPath).protect(QStringLiteral("x")), AppError);
    EXPECT_EQ(test_env::readFile(keyPath), "too short");
}

TEST(SecretBox, KeyFolderThatCannotExistIsAnError)
{
    const QString dir = test_env::freshDir();
    test_env::writeFile(dir + QStringLiteral("/file"), "x");
    const QString keyPath = dir + QStringLiteral("/file/kovinta/secret.key");
    try {
        SecretBox(keyPath).protect(QStringLiteral("x"));
        ADD_FAILURE() << "expected an error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + keyPath);
    }
}

TEST(SecretBox, DefaultKeyFileFollowsXdgDataHome)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/data-home");
    EXPECT_EQ(SecretBox::defaultKeyFilePath(), QStringLiteral("/tmp/data-home/kovinta/secret.key"));
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(SecretBox::defaultKeyFilePath(), test_env::home() + QStringLiteral("/.local/share/kovinta/secret.key"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SecretBox::defaultKeyFilePath(), test_env::home() + QStringLiteral("/.local/share/kovinta/secret.key"));
    qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
