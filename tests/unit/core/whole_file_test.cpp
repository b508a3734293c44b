#include "core/whole_file.h"

#include "file_size_limit.h"
#include "qstring_printing.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::Literals::StringLiterals;

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(WholeFile, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn)
{
    const QString dir = test_env::freshDir(u"whole"_s);
    const QString path = dir + u"/queue.txt"_s;
    EXPECT_EQ(writeWholeFile(path, "first\n"), QString());
    EXPECT_EQ(test_env::readFile(path), "first\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(path), 0666 & ~mask);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    EXPECT_EQ(writeWholeFile(path, "second\n"), QString());
    EXPECT_EQ(test_env::readFile(path), "second\n");
    EXPECT_EQ(modeOf(path), mode_t(0640));
    EXPECT_EQ(namesIn(dir), QStringList{u"queue.txt"_s});
}

TEST(WholeFile, ASymbolicLinkIsWrittenThroughAndStays)
{
    const QString dir = test_env::freshDir(u"whole"_s);
    test_env::writeFile(dir + u"/real/target.txt"_s, "old");
    ASSERT_TRUE(QFile::link(dir + u"/real/target.txt"_s, dir + u"/link.txt"_s));
    EXPECT_EQ(writeWholeFile(dir + u"/link.txt"_s, "new"), QString());
    EXPECT_TRUE(QFileInfo(dir + u"/link.txt"_s).isSymLink());
    EXPECT_EQ(test_env::readFile(dir + u"/real/target.txt"_s), "new");
    EXPECT_EQ(namesIn(dir + u"/real"_s), QStringList{u"target.txt"_s});
}

// The file size limit fails a write part way (and one of no byte at all): the
// old file stays byte for byte and no temporary file is left.
TEST(WholeFile, AFailedWriteLeavesTheOldFileWholeAndSaysWhy)
{
    const QString dir = test_env::freshDir(u"whole"_s);
    const QString path = dir + u"/queue.txt"_s;
    const QByteArray old = "kovinta queue 1\nwaiting\thttp://h/a\t/tmp/a\t\n";
    test_env::writeFile(path, old);
    for (const rlim_t limit : {rlim_t(0), rlim_t(16)}) {
        QString failure;
        {
            const FileSizeLimit small(limit);
            ASSERT_TRUE(small.set());
            failure = writeWholeFile(path, QByteArray(1000, 'x'));
        }
        EXPECT_EQ(failure, u"File too large"_s) << limit;
        EXPECT_EQ(test_env::readFile(path), old);
        EXPECT_EQ(namesIn(dir), QStringList{u"queue.txt"_s});
    }
    // A folder that is not there: the reason is the system's.
    EXPECT_EQ(writeWholeFile(dir + u"/none/queue.txt"_s, "x"), u"No such file or directory"_s);
    EXPECT_EQ(writeWholeFile(dir, "x"), u"Is a directory"_s);
}

TEST(WholeFile, KeepNeverReplacesAFile)
{
    const QString dir = test_env::freshDir(u"whole"_s);
    const QString path = dir + u"/clip.ru.vtt"_s;
    EXPECT_EQ(writeWholeFile(path, "mine", ExistingFile::Keep), QString());
    EXPECT_EQ(writeWholeFile(path, "theirs", ExistingFile::Keep), u"File exists"_s);
    EXPECT_EQ(test_env::readFile(path), "mine");
    EXPECT_EQ(namesIn(dir), QStringList{u"clip.ru.vtt"_s});

    // A symbolic link at the name, dangling or not, is in the way too: nothing
    // is written through it, where someone else may have put it.
    const QString elsewhere = test_env::freshDir(u"elsewhere"_s);
    test_env::writeFile(elsewhere + u"/notes.txt"_s, "notes");
    ASSERT_TRUE(QFile::link(elsewhere + u"/autostart.desktop"_s, dir + u"/clip.en.vtt"_s));
    ASSERT_TRUE(QFile::link(elsewhere + u"/notes.txt"_s, dir + u"/clip.de.vtt"_s));
    EXPECT_EQ(writeWholeFile(dir + u"/clip.en.vtt"_s, "theirs", ExistingFile::Keep), u"File exists"_s);
    EXPECT_EQ(writeWholeFile(dir + u"/clip.de.vtt"_s, "theirs", ExistingFile::Keep), u"File exists"_s);
    EXPECT_FALSE(QFileInfo::exists(elsewhere + u"/autostart.desktop"_s));
    EXPECT_EQ(test_env::readFile(elsewhere + u"/notes.txt"_s), "notes");
    EXPECT_EQ(namesIn(dir), (QStringList{u"clip.de.vtt"_s, u"clip.en.vtt"_s, u"clip.ru.vtt"_s}));
}

TEST(WholeFile, OnlyTheProgramsOwnTemporaryNamesAreTaken)
{
    const QString target = u"kovinta.ini"_s;
    for (const QString& name : {u".kovinta.ini.save-Ab3dE9"_s, u".kovinta.ini.save-000000"_s})
        EXPECT_TRUE(isTemporaryFileOf(name, target)) << name.toStdString();
    for (const QString& name :
         {u"kovinta.ini"_s, u"kovinta.ini.backup"_s, u"kovinta.ini.old123"_s, u"kovinta.ini.Ab3dE9"_s,
          u".kovinta.ini.save-Ab3dE"_s, u".kovinta.ini.save-Ab3dE9x"_s, u".kovinta.ini.save-Ab3d.9"_s,
          u".other.ini.save-Ab3dE9"_s, u"kovinta.ini.save-Ab3dE9"_s, u".kovinta.ini.save-Ab3dЖ9"_s})
        EXPECT_FALSE(isTemporaryFileOf(name, target)) << name.toStdString();
}

TEST(WholeFile, StaleTemporaryFilesGoAndTheUsersFilesStay)
{
    const QString dir = test_env::freshDir(u"stale"_s);
    const QString real = test_env::freshDir(u"stale-real"_s);
    const QString path = dir + u"/kovinta.ini"_s;
    test_env::writeFile(real + u"/mine.ini"_s, "[Main]\n");
    ASSERT_TRUE(QFile::link(real + u"/mine.ini"_s, path));
    const QStringList users{u"kovinta.ini.backup"_s, u"kovinta.ini.old123"_s, u"kovinta.ini.Ab3dE9"_s,
                            u".kovinta.ini.save-Ab3dE"_s, u"log.txt"_s};
    for (const QString& name : users)
        test_env::writeFile(dir + u'/' + name, "user's");
    test_env::writeFile(dir + u"/.kovinta.ini.save-Ab3dE9"_s, "stale");
    test_env::writeFile(real + u"/.mine.ini.save-zzzzzz"_s, "stale");
    test_env::writeFile(real + u"/elsewhere.txt"_s, "user's");
    // A link of that name is no file of ours.
    ASSERT_TRUE(QFile::link(real + u"/elsewhere.txt"_s, dir + u"/.kovinta.ini.save-LINK00"_s));

    removeStaleTemporaryFiles(path);
    QStringList expected = users + QStringList{u"kovinta.ini"_s, u".kovinta.ini.save-LINK00"_s};
    expected.sort();
    QStringList left = namesIn(dir);
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(namesIn(real), (QStringList{u"elsewhere.txt"_s, u"mine.ini"_s}));
    for (const QString& name : users)
        EXPECT_EQ(test_env::readFile(dir + u'/' + name), "user's") << name.toStdString();
}

TEST(WholeFile, RenameToAFreeNameNeverReplaces)
{
    const QString dir = test_env::freshDir(u"aside"_s);
    const QString base = dir + u"/queue.txt.damaged"_s;
    for (int n = 1; n <= 3; ++n) {
        const QByteArray text = "damaged " + QByteArray::number(n);
        test_env::writeFile(dir + u"/queue.txt"_s, text);
        const QString expected = n == 1 ? base : base + u'.' + QString::number(n);
        EXPECT_EQ(renameToFreeName(dir + u"/queue.txt"_s, base), expected);
    }
    EXPECT_EQ(test_env::readFile(base), "damaged 1");
    EXPECT_EQ(test_env::readFile(base + u".2"_s), "damaged 2");
    EXPECT_EQ(test_env::readFile(base + u".3"_s), "damaged 3");
    EXPECT_FALSE(QFile::exists(dir + u"/queue.txt"_s));
    // Nothing to rename: nothing named.
    EXPECT_EQ(renameToFreeName(dir + u"/queue.txt"_s, base), QString());
}

}  // namespace
