#include "download/partial_file.h"
#include "download/partial_folder.h"

#include "qstring_printing.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kLink = u"http://127.0.0.1/video/1"_s;
const QString kOtherLink = u"http://127.0.0.1/video/2"_s;

std::unique_ptr<PartialFile> reserve(const QString& wanted, const QString& link, PartialKind kind = PartialKind::File)
{
    QString error;
    std::unique_ptr<PartialFile> partial = PartialFile::reserve(wanted, link, kind, &error);
    EXPECT_TRUE(partial) << error.toStdString();
    return partial;
}

QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// What is in the way of "clip.flv" decides the name a new run of kLink gets,
// and whether it goes on from a partial.
TEST(PartialFile, AReservationNeverSharesAFileAndGoesOnOnlyFromItsOwnLinksPartial)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<PartialFile>(const QString& dir)> before;  // kept while the run reserves
        const char* expectedFinal;
        bool continues;
    } cases[] = {
        {"nothing there", [](const QString&) { return nullptr; }, "clip.flv", false},
        {"the user's file of that name",
         [](const QString& dir) {
             test_env::writeFile(dir + u"clip.flv"_s, "the user's");
             return nullptr;
         },
         "clip (2).flv", false},
        {"an ended run's partial of the same link",
         [](const QString& dir) {
             auto earlier = reserve(dir + u"clip.flv"_s, kLink);
             test_env::writeFile(earlier->partialPath(), "first half");
             return nullptr;  // released: that run ended
         },
         "clip.flv", true},
        {"an ended run's partial of another link",
         [](const QString& dir) {
             auto earlier = reserve(dir + u"clip.flv"_s, kOtherLink);
             test_env::writeFile(earlier->partialPath(), "another video");
             return nullptr;
         },
         "clip (2).flv", false},
        {"a running download of the same link", [](const QString& dir) { return reserve(dir + u"clip.flv"_s, kLink); },
         "clip (2).flv", false},
        {"a user's file named like a partial, of no link",
         [](const QString& dir) {
             test_env::writeFile(dir + u"clip.flv.part"_s, "the user's");
             return nullptr;
         },
         "clip (2).flv", false},
        // Its own link recorded, but others could have written it: anyone who
        // can write the folder can make such a one.
        {"a partial of the same link others can write",
         [](const QString& dir) {
             auto earlier = reserve(dir + u"clip.flv"_s, kLink);
             test_env::writeFile(earlier->partialPath(), "someone's text");
             ::chmod(QFile::encodeName(earlier->partialPath()).constData(), 0666);
             return nullptr;
         },
         "clip (2).flv", false},
        {"a partial of the same link that is a second name of the user's file",
         [](const QString& dir) {
             const QByteArray notes = QFile::encodeName(dir + u"notes.txt"_s);
             test_env::writeFile(dir + u"notes.txt"_s, "the user's notes");
             const QByteArray record = kLink.toUtf8();
             ::setxattr(notes.constData(), "user.kovinta.link", record.constData(), size_t(record.size()), 0);
             ::link(notes.constData(), QFile::encodeName(dir + u"clip.flv.part"_s).constData());
             return nullptr;
         },
         "clip (2).flv", false},
        {"a symbolic link named like the partial",
         [](const QString& dir) {
             test_env::writeFile(dir + u"notes.txt"_s, "the user's notes");
             QFile::link(dir + u"notes.txt"_s, dir + u"clip.flv.part"_s);
             return nullptr;
         },
         "clip (2).flv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = test_env::freshDir(u"partial"_s) + u'/';
        const std::unique_ptr<PartialFile> running = c.before(dir);
        const QStringList there = namesIn(dir);
        QByteArray thereBytes;
        for (const QString& name : there)
            thereBytes += test_env::readFile(dir + name);

        const std::unique_ptr<PartialFile> partial = reserve(dir + u"clip.flv"_s, kLink);
        ASSERT_TRUE(partial);
        EXPECT_EQ(partial->finalPath(), dir + QString::fromUtf8(c.expectedFinal));
        EXPECT_EQ(partial->partialPath(), partial->finalPath() + u".part"_s);
        EXPECT_EQ(partial->continues(), c.continues);
        EXPECT_TRUE(QFileInfo(partial->partialPath()).isFile());
        EXPECT_FALSE(QFileInfo::exists(partial->finalPath()));
        // Whatever was there is as it was, unless it is the partial this run goes
        // on from.
        if (!c.continues) {
            QByteArray after;
            for (const QString& name : there)
                after += test_env::readFile(dir + name);
            EXPECT_EQ(after, thereBytes);
        }
    }
}

TEST(PartialFile, OnlyAWholeRunGetsTheFinalNameAndNeverOverAnotherFile)
{
    const QString dir = test_env::freshDir(u"partial"_s) + u'/';
    auto partial = reserve(dir + u"clip.flv"_s, kLink);
    test_env::writeFile(partial->partialPath(), "whole");
    // Another download took the name while this one ran.
    test_env::writeFile(dir + u"clip.flv"_s, "someone else's");
    QString error;
    const QString written = partial->publish(partial->partialPath(), &error);
    EXPECT_EQ(written, dir + u"clip (2).flv"_s) << error.toStdString();
    EXPECT_EQ(test_env::readFile(written), "whole");
    EXPECT_EQ(test_env::readFile(dir + u"clip.flv"_s), "someone else's");
    EXPECT_EQ(namesIn(dir), (QStringList{u"clip (2).flv"_s, u"clip.flv"_s}));
    EXPECT_EQ(PartialFile::recordedLink(written), QString()) << "a published file carries no record";
}

TEST(PartialFile, AnEndedRunLeavesItsPartialUnlessEmptyAndOnlyItsOwnLinksPartialIsDiscarded)
{
    const QString dir = test_env::freshDir(u"partial"_s) + u'/';
    reserve(dir + u"empty.flv"_s, kLink).reset();
    EXPECT_EQ(namesIn(dir), QStringList()) << "a run that wrote nothing leaves nothing";

    auto kept = reserve(dir + u"clip.flv"_s, kLink);
    test_env::writeFile(kept->partialPath(), "half");
    EXPECT_FALSE(PartialFile::discardUnused(dir + u"clip.flv"_s, kLink)) << "in use by a run";
    kept.reset();
    EXPECT_EQ(test_env::readFile(dir + u"clip.flv.part"_s), "half");
    EXPECT_EQ(PartialFile::recordedLink(dir + u"clip.flv.part"_s), kLink);

    EXPECT_FALSE(PartialFile::discardUnused(dir + u"clip.flv"_s, kOtherLink));
    EXPECT_TRUE(QFileInfo::exists(dir + u"clip.flv.part"_s));
    EXPECT_TRUE(PartialFile::discardUnused(dir + u"clip.flv"_s, kLink));
    EXPECT_EQ(namesIn(dir), QStringList());

    auto removed = reserve(dir + u"gone.flv"_s, kLink);
    test_env::writeFile(removed->partialPath(), "half");
    removed->discard();
    EXPECT_EQ(namesIn(dir), QStringList());
}

TEST(PartialFile, AFolderPartialKeepsItsSegmentsForItsLinkAndLosesOnlyOurFiles)
{
    const QString dir = test_env::freshDir(u"partial"_s) + u'/';
    auto first = reserve(dir + u"clip.mp4"_s, kLink, PartialKind::Folder);
    ASSERT_TRUE(QFileInfo(first->partialPath()).isDir());
    test_env::writeFile(first->partialPath() + u"/00000.ts"_s, "segment");
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(dir + u"clip.mp4.part/00000.ts"_s));

    // Another video of the same name keeps off those segments.
    auto other = reserve(dir + u"clip.mp4"_s, kOtherLink, PartialKind::Folder);
    EXPECT_EQ(other->finalPath(), dir + u"clip (2).mp4"_s);
    other.reset();

    auto again = reserve(dir + u"clip.mp4"_s, kLink, PartialKind::Folder);
    EXPECT_TRUE(again->continues());
    test_env::writeFile(again->partialPath() + u"/notes.txt"_s, "the user's");
    test_env::writeFile(partialFolderOutput(again->partialPath()), "joined");
    QString error;
    EXPECT_EQ(again->publish(partialFolderOutput(again->partialPath()), &error), dir + u"clip.mp4"_s);
    EXPECT_EQ(test_env::readFile(dir + u"clip.mp4"_s), "joined");
    // The segments and the record go; a file the program did not make keeps its
    // folder.
    EXPECT_EQ(namesIn(dir + u"clip.mp4.part"_s), QStringList{u"notes.txt"_s});
}

// Names the program makes itself near the limit (a long title, a typed
// name) still get their partial, its link record and a "(N)".
TEST(PartialFile, ANameAtTheLimitIsCutSoItsPartialAndNumberFit)
{
    const QString dir = test_env::freshDir(u"partial"_s) + u'/';
    const QString title = QString(140, QChar(0x0436));  // 280 bytes of UTF-8
    auto first = reserve(dir + title + u".flv"_s, kLink);
    ASSERT_TRUE(first);
    test_env::writeFile(first->partialPath(), "half");
    auto second = reserve(dir + title + u".flv"_s, kOtherLink);
    ASSERT_TRUE(second);
    for (const PartialFile* partial : {first.get(), second.get()}) {
        const QString name = fileNamePart(partial->finalPath());
        EXPECT_LE(name.toUtf8().size(), kMaxFinalNameBytes) << name.toStdString();
        EXPECT_TRUE(name.startsWith(QString(100, QChar(0x0436)))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(u".flv"_s)) << name.toStdString();
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
        EXPECT_TRUE(QFileInfo(partial->partialPath()).isFile());
    }
    EXPECT_TRUE(fileNamePart(second->finalPath()).endsWith(u" (2).flv"_s));
    first.reset();
    // The cut name is the one a later run of the link goes on from.
    auto again = reserve(dir + title + u".flv"_s, kLink);
    EXPECT_TRUE(again->continues());
}

// The tools write into a partial folder by name: it is closed to others, and
// one that others could have changed is never gone on from.
TEST(PartialFile, APartialFolderIsClosedToOthers)
{
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 0777;
    };
    const QString dir = test_env::freshDir(u"partial"_s) + u'/';
    auto first = reserve(dir + u"clip.mp4"_s, kLink, PartialKind::Folder);
    EXPECT_EQ(modeOf(first->partialPath()), 0700u);
    EXPECT_TRUE(isFolderOfThisUserAlone(first->partialPath()));
    test_env::writeFile(first->partialPath() + u"/00000.ts"_s, "segment");
    first.reset();

    // An earlier version's folder, open to reading: still this user's alone;
    // gone on from and closed.
    ::chmod(QFile::encodeName(dir + u"clip.mp4.part"_s).constData(), 0755);
    EXPECT_TRUE(isFolderOfThisUserAlone(dir + u"clip.mp4.part"_s));
    auto again = reserve(dir + u"clip.mp4"_s, kLink, PartialKind::Folder);
    EXPECT_TRUE(again->continues());
    EXPECT_EQ(modeOf(again->partialPath()), 0700u);
    again.reset();

    // Open to writing by others: left alone, whatever link it records.
    ::chmod(QFile::encodeName(dir + u"clip.mp4.part"_s).constData(), 0777);
    EXPECT_FALSE(isFolderOfThisUserAlone(dir + u"clip.mp4.part"_s));
    auto open = reserve(dir + u"clip.mp4"_s, kLink, PartialKind::Folder);
    EXPECT_EQ(open->finalPath(), dir + u"clip (2).mp4"_s);
    EXPECT_FALSE(open->continues());
    EXPECT_EQ(modeOf(dir + u"clip.mp4.part"_s), 0777u);
    EXPECT_EQ(test_env::readFile(dir + u"clip.mp4.part/00000.ts"_s), "segment");
}

// Where the file system keeps no extended attributes the link is recorded in
// a file beside the partial: made, never followed, and counted only when it is
// this user's alone.
TEST(PartialFile, WithoutAttributesTheLinkFileIsMadeNeverFollowed)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to mount a ramfs (a file system without extended attributes)";
    const QString dir = test_env::freshDir(u"ramfs"_s) + u'/';
    if (::mount("ramfs", QFile::encodeName(dir).constData(), "ramfs", 0, "mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a ramfs here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(dir)};

    auto first = reserve(dir + u"clip.flv"_s, kLink);
    ASSERT_TRUE(first);
    EXPECT_EQ(test_env::readFile(dir + u"clip.flv.part.link"_s), kLink.toUtf8()) << "recorded beside it";
    test_env::writeFile(first->partialPath(), "half");
    first.reset();
    auto again = reserve(dir + u"clip.flv"_s, kLink);
    EXPECT_TRUE(again->continues());
    again.reset();

    // A symbolic link where the record goes: the file it names is untouched and
    // the run takes the next name.
    test_env::writeFile(dir + u"notes.txt"_s, "the user's notes");
    ASSERT_TRUE(QFile::link(dir + u"notes.txt"_s, dir + u"talk.flv.part.link"_s));
    auto planted = reserve(dir + u"talk.flv"_s, kLink);
    ASSERT_TRUE(planted);
    EXPECT_EQ(planted->finalPath(), dir + u"talk (2).flv"_s);
    EXPECT_EQ(test_env::readFile(dir + u"notes.txt"_s), "the user's notes");
    EXPECT_TRUE(QFileInfo(dir + u"talk.flv.part.link"_s).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir + u"talk.flv.part"_s)) << "no partial of the taken name is left";

    // A record that others can write says nothing of the partial beside it.
    ::chmod(QFile::encodeName(dir + u"clip.flv.part.link"_s).constData(), 0666);
    EXPECT_EQ(PartialFile::recordedLink(dir + u"clip.flv.part"_s), QString());
    auto notOurs = reserve(dir + u"clip.flv"_s, kLink);
    EXPECT_EQ(notOurs->finalPath(), dir + u"clip (2).flv"_s);
    notOurs.reset();

    // A stale record of this user's, its partial gone: replaced.
    QFile::remove(dir + u"clip.flv.part"_s);
    ::chmod(QFile::encodeName(dir + u"clip.flv.part.link"_s).constData(), 0644);
    auto fresh = reserve(dir + u"clip.flv"_s, kOtherLink);
    EXPECT_EQ(fresh->finalPath(), dir + u"clip.flv"_s);
    EXPECT_EQ(test_env::readFile(dir + u"clip.flv.part.link"_s), kOtherLink.toUtf8());
}

// Separate processes reserving one name at the same moment: each gets its own.
TEST(PartialFile, RunsInSeparateProcessesNeverGetTheSameName)
{
    const QString dir = test_env::freshDir(u"partial"_s) + u'/';
    constexpr int kProcesses = 6;
    int pipes[kProcesses][2];
    pid_t children[kProcesses];
    int go[2];
    int hold[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(hold), 0);
    for (int i = 0; i < kProcesses; ++i) {
        ASSERT_EQ(::pipe(pipes[i]), 0);
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            ::close(go[1]);
            ::close(hold[1]);
            char byte;
            (void)::read(go[0], &byte, 1);  // all start together
            QString error;
            auto partial = PartialFile::reserve(dir + u"clip.flv"_s, kLink, PartialKind::File, &error);
            const QByteArray name = partial ? partial->finalPath().toUtf8() : QByteArray("failed");
            (void)::write(pipes[i][1], name.constData(), static_cast<size_t>(name.size()));
            ::close(pipes[i][1]);
            (void)::read(hold[0], &byte,
                         1);  // holds it until the parent closes the pipe
            ::_exit(0);
        }
        ::close(pipes[i][1]);
    }
    ::close(go[0]);
    ::close(hold[0]);
    (void)::write(go[1], "gggggg", kProcesses);
    QStringList names;
    for (int i = 0; i < kProcesses; ++i) {
        char buffer[4096];
        const ssize_t size = ::read(pipes[i][0], buffer, sizeof buffer);
        names << QString::fromUtf8(buffer, size > 0 ? size : 0);
        ::close(pipes[i][0]);
    }
    ::close(go[1]);
    ::close(hold[1]);
    for (pid_t child : children)
        ::waitpid(child, nullptr, 0);
    names.sort();
    names.removeDuplicates();
    EXPECT_EQ(names.size(), kProcesses) << names.join(u' ').toStdString();
    EXPECT_FALSE(names.contains(u"failed"_s));
}

}  // namespace
