// `kovinta --download` into a folder that another user can write as well: a
// sticky one as /tmp is, one open to all, one on a file system without
// extended attributes. The other user (nobody, through setpriv) plants what
// would turn the download against its user; the download must leave the
// user's files as they are and land whole under a name of its own.
#include "headless_fixture.h"
#include "hls_world.h"
#include "kovinta_process.h"
#include "local_peers.h"
#include "qstring_printing.h"
#include "random_bytes.h"
#include "service_world.h"
#include "test_environment.h"
#include "unprivileged_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kComplete = u"[*] Download complete."_s;

// Plants, as the other user, what `script` (Python, its arguments in
// sys.argv[1:]) makes.
::testing::AssertionResult plantAsOtherUser(const QString& scratch, const QString& script, const QStringList& arguments)
{
    const auto planter = unprivileged_user::start(u"/usr/bin/python3"_s, QStringList{u"-c"_s, script} + arguments,
                                                  unprivileged_user::environment(scratch), scratch);
    if (!planter)
        return ::testing::AssertionFailure() << "python3 did not start as the other user";
    if (!planter->waitForFinished(30000) || planter->exitCode() != 0)
        return ::testing::AssertionFailure() << planter->readAll().toStdString();
    return ::testing::AssertionSuccess();
}

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// The user's notes in a home closed to others: what a planted link points at.
struct Victim {
    QString notes;
    QByteArray text = "the user's own notes\n";
};

class SharedFolder : public HeadlessTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || !unprivileged_user::available())
            GTEST_SKIP() << "needs root and the user nobody, to plant files as another user through setpriv";
        if (!QFile::exists(u"/usr/bin/setpriv"_s) || !QFile::exists(u"/usr/bin/python3"_s))
            GTEST_SKIP() << "setpriv or /usr/bin/python3 is missing";
        scratch = unprivileged_user::makeScratch(u"kovinta-shared"_s);
        ASSERT_FALSE(scratch.isEmpty());
        sticky = scratch + u"/sticky/"_s;
        open = scratch + u"/open/"_s;
        for (const auto& [folder, mode] : {std::pair{sticky, 01777}, std::pair{open, 0777}}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        }
    }
    void TearDown() override
    {
        if (!scratch.isEmpty())
            QDir(scratch).removeRecursively();
    }

    // The user's home (closed to others) with the notes in it.
    Victim makeVictim()
    {
        Victim victim;
        victim.notes = root + u"/home/notes.txt"_s;
        test_env::writeFile(victim.notes, victim.text);
        ::chmod(QFile::encodeName(root + u"/home"_s).constData(), 0700);
        return victim;
    }

    Outcome finish(QProcess& kovinta) const
    {
        Outcome run;
        EXPECT_TRUE(kovinta.waitForFinished(120000));
        run.code = kovinta.exitCode();
        run.out = QString::fromUtf8(kovinta.readAllStandardOutput());
        run.err = QString::fromUtf8(kovinta.readAllStandardError());
        return run;
    }
    Outcome download(const QString& link, const QString& save) const
    {
        QProcess kovinta;
        start(kovinta, {u"--download"_s, link, u"--save"_s, save});
        return finish(kovinta);
    }

    QString scratch;
    QString sticky;
    QString open;
};

// A direct file through wget.
class SharedFolderFile : public SharedFolder {
protected:
    void SetUp() override
    {
        SharedFolder::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const QString reason = ServiceWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(world.start()) << world.error().toStdString();
        makeHome(u"shared-file"_s);
        writeIni(world.serviceSection() + "[Main]\ntries=1\ntimeout=20\n[Other]\nuser agent=Kovinta-test\n");
        writePatterns(world.patternFile());
    }
    void TearDown() override
    {
        world.stop();
        SharedFolder::TearDown();
    }
    ServiceWorld world;
};

// Python for the other user: a file with the link recorded as the program
// records it, writable by all, as wget -c would go on from it.
const QString kPlantPartialFile = uR"(
import os, sys
path, link = sys.argv[1], sys.argv[2]
with open(path, "w") as f:
    f.write("the other user's text")
os.chmod(path, 0o666)
os.setxattr(path, "user.kovinta.link", link.encode())
)"_s;

TEST_F(SharedFolderFile, AnotherUsersPartialOfTheSameLinkIsNeverContinued)
{
    const QString id = ServiceWorld::trackId(81);
    const QByteArray media = randomBytes(256 * 1024, 81);
    world.putHttpMedia(id, media);
    const QString link = world.httpLink(id);
    for (const QString& folder : {sticky, open}) {
        SCOPED_TRACE(folder.toStdString());
        const QString partial = folder + u"clip.flv.part"_s;
        ASSERT_TRUE(plantAsOtherUser(scratch, kPlantPartialFile, {partial, link}));
        const QByteArray planted = test_env::readFile(partial);

        const Outcome run = download(link, folder + u"clip.flv"_s);
        EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(u"[Filename] "_s + folder + u"clip (2).flv\n"_s)) << run.out.toStdString();
        EXPECT_TRUE(test_env::readFile(folder + u"clip (2).flv"_s) == media) << "not the whole video";
        EXPECT_FALSE(QFileInfo::exists(folder + u"clip.flv"_s)) << "the other user's text under the final name";
        EXPECT_EQ(test_env::readFile(partial), planted);
    }
}

// Where the file system keeps no extended attributes the link is recorded in a
// file beside the partial; one planted as a symbolic link to the user's file
// is never written through.
TEST_F(SharedFolderFile, APlantedLinkRecordIsNeverWrittenThrough)
{
    const QString mounted = scratch + u"/ramfs/"_s;
    ASSERT_TRUE(QDir().mkpath(mounted));
    if (::mount("ramfs", QFile::encodeName(mounted).constData(), "ramfs", 0, "mode=1777") != 0)
        GTEST_SKIP() << "cannot mount a ramfs here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mounted)};
    const Victim victim = makeVictim();
    ASSERT_TRUE(plantAsOtherUser(scratch, u"import os, sys\nos.symlink(sys.argv[1], sys.argv[2])\n"_s,
                                 {victim.notes, mounted + u"clip.flv.part.link"_s}));

    const QString id = ServiceWorld::trackId(82);
    const QByteArray media = randomBytes(128 * 1024, 82);
    world.putHttpMedia(id, media);
    const Outcome run = download(world.httpLink(id), mounted + u"clip.flv"_s);
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(test_env::readFile(victim.notes), victim.text);
    EXPECT_TRUE(test_env::readFile(mounted + u"clip (2).flv"_s) == media) << run.out.toStdString();
    EXPECT_TRUE(QFileInfo(mounted + u"clip.flv.part.link"_s).isSymLink());
}

// A name of 140 Cyrillic letters (280 bytes): cut so that the partial and its
// record fit, the video whole under it.
TEST_F(SharedFolderFile, ALongNameIsCutToFitWithItsPartial)
{
    const QString id = ServiceWorld::trackId(83);
    const QByteArray media = randomBytes(64 * 1024, 83);
    world.putHttpMedia(id, media);
    const QString letters = QString(140, QChar(0x0436));
    const Outcome run = download(world.httpLink(id), sticky + letters + u".flv"_s);
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList files = QDir(sticky).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_LE(files.first().toUtf8().size(), 245);
    EXPECT_TRUE(files.first().startsWith(letters.left(100)));
    EXPECT_TRUE(files.first().endsWith(u".flv"_s));
    EXPECT_TRUE(run.out.contains(u"[Filename] "_s + sticky + files.first())) << run.out.toStdString();
    EXPECT_TRUE(test_env::readFile(sticky + files.first()) == media);
}

// An HLS video through the segment downloader and the join.
class SharedFolderHls : public SharedFolder {
protected:
    void SetUp() override
    {
        SharedFolder::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const QString reason = HlsWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(world.start());
        makeHome(u"shared-hls"_s);
        writeIni(world.settings());
        writePatterns(world.patternFile());
    }
    void TearDown() override
    {
        world.stop();
        SharedFolder::TearDown();
    }
    HlsWorld world;
};

// Python for the other user: a partial folder with the link recorded and the
// MP4 the join writes a symbolic link to the user's notes.
const QString kPlantPartialFolder = uR"(
import os, sys
folder, link, target = sys.argv[1], sys.argv[2], sys.argv[3]
os.mkdir(folder)
os.chmod(folder, 0o777)
os.setxattr(folder, "user.kovinta.link", link.encode())
os.symlink(target, os.path.join(folder, "video.mp4"))
)"_s;

TEST_F(SharedFolderHls, AnotherUsersPartialFolderIsNeverWrittenInto)
{
    const Victim victim = makeVictim();
    int n = 0;
    for (const QString& folder : {sticky, open}) {
        SCOPED_TRACE(folder.toStdString());
        const QString id = u"0123456789abcdef"_s + QString::number(90 + n++).rightJustified(16, u'0');
        world.service.putVideo(id, world.playlist(), u"Shared"_s, HlsWorld::kSeconds);
        const QString link = world.videoLink(id);
        ASSERT_TRUE(plantAsOtherUser(scratch, kPlantPartialFolder, {folder + id + u".mp4.part"_s, link, victim.notes}));

        const Outcome run = download(link, folder);
        EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.endsWith(kComplete + u'\n')) << run.out.toStdString();
        EXPECT_EQ(test_env::readFile(victim.notes), victim.text);
        const QString saved = folder + id + u" (2).mp4"_s;
        EXPECT_NEAR(peers::probeDuration(saved), HlsWorld::kSeconds, 0.5) << run.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + id + u".mp4"_s));
        EXPECT_TRUE(QFileInfo(folder + id + u".mp4.part/video.mp4"_s).isSymLink());
    }
}

}  // namespace
