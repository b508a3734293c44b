#include "download/download_queue.h"

#include "file_size_limit.h"
#include "qstring_printing.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

QueueEntry entry(const QString& link, const QString& file, QueueState state = QueueState::Waiting,
                 const QString& message = {})
{
    QueueEntry made;
    made.link = link;
    made.file = file;
    made.state = state;
    made.message = message;
    return made;
}

TEST(QueueFile, EntriesComeBackAsTheyWereWritten)
{
    QList<QueueEntry> entries{
        entry(u"http://rutube.ru/tracks/1.html?v=abc"_s, u"/home/u/Downloads/Title.flv"_s),
        entry(u"https://rutube.ru/video/0123/"_s, u"/home/u/Видео/Клип (2).mp4"_s, QueueState::Done),
        // Fields holding what separates fields and lines.
        entry(u"http://h/a\tb\\c"_s, u"/tmp/x\ny\r.flv"_s, QueueState::Failed,
              u"[Error] Some errors were detected. Code: 8"_s),
        entry(u"http://h/c"_s, u"/tmp/c.flv"_s, QueueState::Cancelled),
    };
    // Two with the settings they were queued with, every field away from its default.
    entries[0].settings = QueuedSettings{720, true, 16, true, 150, 30, 7};
    entries[3].settings = QueuedSettings{0, false, 1, false, -5, 255, 0};
    const QByteArray text = formatQueue(entries);
    EXPECT_TRUE(text.startsWith("kovinta queue 2\n"));
    EXPECT_EQ(text.count('\n'), 5) << text.toStdString();
    const ParsedQueue parsed = parseQueue(text);
    EXPECT_FALSE(parsed.damaged());
    EXPECT_EQ(parsed.entries, entries);
}

// A paused queue says so right after its first line, and only there.
TEST(QueueFile, APausedQueueStaysPaused)
{
    const QList<QueueEntry> one{entry(u"http://h/a"_s, u"/tmp/a.flv"_s)};
    const QByteArray text = formatQueue(one, true);
    EXPECT_TRUE(text.startsWith("kovinta queue 2\npaused\n")) << text.toStdString();
    const ParsedQueue paused = parseQueue(text);
    EXPECT_TRUE(paused.paused);
    EXPECT_FALSE(paused.damaged());
    EXPECT_EQ(paused.entries, one);
    EXPECT_FALSE(parseQueue(formatQueue(one)).paused);
    EXPECT_TRUE(parseQueue("kovinta queue 2\npaused\n").paused);  // empty and paused

    for (const QByteArray& elsewhere : {QByteArray("kovinta queue 2\nwaiting\thttp://h/a\t/tmp/a\t\npaused\n"),
                                        QByteArray("kovinta queue 1\npaused\n")}) {
        const ParsedQueue parsed = parseQueue(elsewhere);
        EXPECT_FALSE(parsed.paused) << elsewhere.constData();
        EXPECT_TRUE(parsed.damaged()) << elsewhere.constData();
    }

    const QString folder = test_env::freshDir(u"queue"_s);
    ASSERT_EQ(saveQueueFile(folder + u"/queue.txt"_s, one, true), QString());
    const LoadedQueue loaded = loadQueueFile(folder + u"/queue.txt"_s);
    EXPECT_TRUE(loaded.paused);
    EXPECT_EQ(loaded.entries, one);
}

// An entry stopped by a pause waits again, interrupted, to go on from its partial.
TEST(DownloadQueue, AnEntryStoppedOnItsWayWaitsAgainInterrupted)
{
    DownloadQueue queue;
    const quint64 id = queue.add(entry(u"http://h/a"_s, u"/t/a"_s), {});
    queue.setState(id, QueueState::Downloading);
    queue.requeueInterrupted(id);
    EXPECT_EQ(queue.find(id)->state, QueueState::Waiting);
    EXPECT_TRUE(queue.find(id)->interrupted);
    EXPECT_EQ(queue.nextWaiting(), id);
}

// A download under way when the program ended waits again, marked interrupted.
TEST(QueueFile, WhatWasUnderWayWaitsAgainInterrupted)
{
    const ParsedQueue parsed = parseQueue("kovinta queue 1\n"
                                          "downloading\thttp://h/a\t/tmp/a.flv\t\n"
                                          "resolving\thttp://h/b\t/tmp/b.flv\t\n"
                                          "waiting\thttp://h/c\t/tmp/c.flv\t\n");
    ASSERT_EQ(parsed.entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parsed.entries.at(i).state, QueueState::Waiting) << i;
        EXPECT_EQ(parsed.entries.at(i).interrupted, i < 2) << i;
    }
}

TEST(QueueFile, DamagedLinesAreCountedAndTheRestIsKept)
{
    const struct {
        const char* what;
        QByteArray text;
        int entries;
        int damaged;
        bool knownHeader;
    } cases[] = {
        {"empty file", "", 0, 0, true},
        {"header only", "kovinta queue 1\n", 0, 0, true},
        {"no line break at the end", "kovinta queue 1\nwaiting\thttp://h/a\t/tmp/a\t", 1, 0, true},
        {"unknown state", "kovinta queue 1\npaused\thttp://h/a\t/tmp/a\t\nwaiting\thttp://h/b\t/tmp/b\t\n", 1, 1,
         true},
        {"too few fields", "kovinta queue 1\nwaiting\thttp://h/a\n", 0, 1, true},
        {"too many fields", "kovinta queue 1\nwaiting\thttp://h/a\t/tmp/a\t\tx\n", 0, 1, true},
        {"a bad escape", "kovinta queue 1\nwaiting\thttp://h/\\q\t/tmp/a\t\n", 0, 1, true},
        {"a backslash at the end", "kovinta queue 1\nwaiting\thttp://h/a\t/tmp/a\\\t\n", 0, 1, true},
        {"no link", "kovinta queue 1\nwaiting\t\t/tmp/a\t\n", 0, 1, true},
        {"no file", "kovinta queue 1\nwaiting\thttp://h/a\t\t\n", 0, 1, true},
        {"another header", "kovinta queue one\nwaiting\thttp://h/a\t/tmp/a\t\n", 1, 0, false},
        // A newer program's: not read at all (and not damaged).
        {"settings kept", "kovinta queue 2\nwaiting\thttp://h/a\t/tmp/a\t\tquality=360 tries=2\n", 1, 0, true},
        {"a settings key of a newer program", "kovinta queue 2\nwaiting\thttp://h/a\t/tmp/a\t\tquality=360 new=1\n", 1,
         0, true},
        {"settings out of range", "kovinta queue 2\nwaiting\thttp://h/a\t/tmp/a\t\tconnections=17\n", 0, 1, true},
        {"settings not key=value", "kovinta queue 2\nwaiting\thttp://h/a\t/tmp/a\t\tquality\n", 0, 1, true},
        {"an entry without settings", "kovinta queue 2\nwaiting\thttp://h/a\t/tmp/a\t\n", 1, 0, true},
        {"a newer format", "kovinta queue 3\nwaiting\thttp://h/a\t/tmp/a\t\n", 0, 0, false},
        {"not a queue", "\x89PNG\r\n\x1a\n", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedQueue parsed = parseQueue(c.text);
        EXPECT_EQ(parsed.entries.size(), c.entries);
        EXPECT_EQ(parsed.damagedLines, c.damaged);
        EXPECT_EQ(parsed.knownHeader, c.knownHeader);
    }
}

TEST(QueueFile, ADamagedFileIsSetAsideAndWhatCouldBeReadIsKept)
{
    const QString folder = test_env::freshDir(u"queue"_s);
    const QString path = folder + u"/queue.txt"_s;
    EXPECT_TRUE(loadQueueFile(path).entries.isEmpty());  // none yet

    const QByteArray damaged = "kovinta queue 1\nwaiting\thttp://h/a\t/tmp/a.flv\t\ngarbage\n";
    test_env::writeFile(path, damaged);
    const LoadedQueue loaded = loadQueueFile(path);
    EXPECT_EQ(loaded.entries.size(), 1);
    EXPECT_EQ(loaded.setAside, path + u".damaged"_s);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(test_env::readFile(path + u".damaged"_s), damaged);

    // Written again, whole, and read back untouched.
    ASSERT_EQ(saveQueueFile(path, loaded.entries), QString());
    const LoadedQueue again = loadQueueFile(path);
    EXPECT_TRUE(again.setAside.isEmpty());
    EXPECT_EQ(again.entries, loaded.entries);
    EXPECT_TRUE(QFile::exists(path));
}

// Each damaged file is set aside under a name of its own: an earlier one is
// never replaced.
TEST(QueueFile, DamagedFilesAreNumberedAndNoneIsReplaced)
{
    const QString folder = test_env::freshDir(u"queue"_s);
    const QString path = folder + u"/queue.txt"_s;
    const QByteArray first = "not a queue\n";
    const QByteArray second = "kovinta queue 1\nwaiting\tonly two\n";
    const QByteArray third = "\x01\x02 binary\n";
    test_env::writeFile(path, first);
    EXPECT_EQ(loadQueueFile(path).setAside, path + u".damaged"_s);
    test_env::writeFile(path, second);
    EXPECT_EQ(loadQueueFile(path).setAside, path + u".damaged.2"_s);
    test_env::writeFile(path, third);
    const LoadedQueue loaded = loadQueueFile(path);
    EXPECT_EQ(loaded.setAside, path + u".damaged.3"_s);
    EXPECT_FALSE(loaded.leftAlone);
    EXPECT_EQ(test_env::readFile(path + u".damaged"_s), first);
    EXPECT_EQ(test_env::readFile(path + u".damaged.2"_s), second);
    EXPECT_EQ(test_env::readFile(path + u".damaged.3"_s), third);
    EXPECT_FALSE(QFile::exists(path));
}

// A newer program's queue is neither read, set aside nor cleaned around.
TEST(QueueFile, ANewerFormatIsLeftUntouched)
{
    const QString folder = test_env::freshDir(u"queue"_s);
    const QString path = folder + u"/queue.txt"_s;
    const QByteArray newer = "kovinta queue 3\nwaiting\thttp://h/a\t/tmp/a.flv\t\textra\tfields\n";
    test_env::writeFile(path, newer);
    test_env::writeFile(folder + u"/.queue.txt.save-Ab3dE9"_s, "its own");
    const LoadedQueue loaded = loadQueueFile(path);
    EXPECT_TRUE(loaded.leftAlone);
    EXPECT_TRUE(loaded.newerFormat);
    EXPECT_TRUE(loaded.entries.isEmpty());
    EXPECT_TRUE(loaded.setAside.isEmpty());
    EXPECT_EQ(test_env::readFile(path), newer);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u".queue.txt.save-Ab3dE9"_s, u"queue.txt"_s}));

    for (const QByteArray header : {"kovinta queue 10", "kovinta queue 123456789012345678901234567890"})
        EXPECT_TRUE(parseQueue(header + "\n").newerFormat) << header.constData();
    // Not numbers above 2: damaged, as any other first line.
    for (const QByteArray header : {"kovinta queue 0", "kovinta queue 01", "kovinta queue -2", "kovinta queue 2x",
                                    "kovinta queue ", "kovinta queue 1 "}) {
        const ParsedQueue parsed = parseQueue(header + "\n");
        EXPECT_FALSE(parsed.newerFormat) << header.constData();
        EXPECT_TRUE(parsed.damaged()) << header.constData();
    }
}

// The file size limit (a full disk) fails the write: the old queue stays byte
// for byte, the reason is given, and the next write, once possible, is whole.
TEST(QueueFile, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    const QString folder = test_env::freshDir(u"queue"_s);
    const QString path = folder + u"/queue.txt"_s;
    const QList<QueueEntry> one{entry(u"http://h/a"_s, u"/tmp/a.flv"_s)};
    ASSERT_EQ(saveQueueFile(path, one), QString());
    const QByteArray old = test_env::readFile(path);
    QList<QueueEntry> two = one;
    two << entry(u"http://h/b"_s, u"/tmp/b.flv"_s, QueueState::Failed, u"[Error] x"_s);
    for (const rlim_t limit : {rlim_t(0), rlim_t(20)}) {
        QString failure;
        {
            const FileSizeLimit small(limit);
            ASSERT_TRUE(small.set());
            failure = saveQueueFile(path, two);
        }
        EXPECT_EQ(failure, u"File too large"_s);
        EXPECT_EQ(test_env::readFile(path), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"queue.txt"_s});
    }
    ASSERT_EQ(saveQueueFile(path, two), QString());
    EXPECT_EQ(loadQueueFile(path).entries, two);
}

// A write killed before its rename left its temporary file: the next load
// removes it, and only it.
TEST(QueueFile, ALoadRemovesTheTemporaryFilesOfAKilledWrite)
{
    const QString folder = test_env::freshDir(u"queue"_s);
    const QString path = folder + u"/queue.txt"_s;
    ASSERT_EQ(saveQueueFile(path, {entry(u"http://h/a"_s, u"/tmp/a.flv"_s)}), QString());
    test_env::writeFile(folder + u"/.queue.txt.save-Ab3dE9"_s, "kovinta queue 1\n");
    test_env::writeFile(folder + u"/queue.txt.Ab3dE9"_s, "the user's");
    EXPECT_EQ(loadQueueFile(path).entries.size(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"queue.txt"_s, u"queue.txt.Ab3dE9"_s}));
}

// A link is asked for again only while no entry with it is still to run or
// under way; blanks and control characters at its ends do not make it another.
TEST(DownloadQueue, TheUnfinishedEntryOfALinkIsFound)
{
    const struct {
        QueueState state;
        bool found;
    } cases[] = {
        {QueueState::Waiting, true},  {QueueState::Resolving, true}, {QueueState::Downloading, true},
        {QueueState::Done, false},    {QueueState::Failed, false},   {QueueState::Cancelled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        DownloadQueue queue;
        queue.add(entry(u"http://h/other"_s, u"/t/o"_s), {});
        const quint64 id = queue.add(entry(u" http://h/a\t"_s, u"/t/a"_s), {});
        queue.setState(id, c.state);
        EXPECT_EQ(queue.unfinishedWith(u"http://h/a"_s), c.found ? id : 0);
        EXPECT_EQ(queue.unfinishedWith(u"\nhttp://h/a "_s), c.found ? id : 0);
        EXPECT_EQ(queue.unfinishedWith(u"http://h/a/"_s), 0u);
    }
}

TEST(DownloadQueue, OrderRemovalRetryAndTheNextWaiting)
{
    DownloadQueue queue;
    const quint64 a = queue.add(entry(u"http://h/a"_s, u"/t/a"_s), {});
    const quint64 b = queue.add(entry(u"http://h/b"_s, u"/t/b"_s), {});
    const quint64 c = queue.add(entry(u"http://h/c"_s, u"/t/c"_s), {});
    EXPECT_EQ(queue.nextWaiting(), a);

    const auto order = [&queue] {
        QStringList links;
        for (const QueueEntry& each : queue.entries())
            links << each.link.section(u'/', -1);
        return links.join(QString());
    };
    EXPECT_TRUE(queue.moveDown(a));
    EXPECT_EQ(order(), u"bac"_s);
    EXPECT_FALSE(queue.moveUp(b));    // first already
    EXPECT_FALSE(queue.moveDown(c));  // last already
    EXPECT_TRUE(queue.moveUp(c));
    EXPECT_EQ(order(), u"bca"_s);
    EXPECT_EQ(queue.nextWaiting(), b);

    queue.setState(b, QueueState::Downloading);
    EXPECT_EQ(queue.nextWaiting(), c);
    queue.setState(b, QueueState::Failed, u"[Error] File is not found on remote server."_s);
    queue.setState(c, QueueState::Done);
    EXPECT_FALSE(queue.retry(c));  // done stays done
    EXPECT_EQ(queue.nextWaiting(), a);
    queue.setState(a, QueueState::Cancelled);
    EXPECT_EQ(queue.nextWaiting(), 0U);

    EXPECT_TRUE(queue.retry(a));
    EXPECT_EQ(queue.find(a)->state, QueueState::Waiting);
    EXPECT_EQ(queue.nextWaiting(), a);
    // Clear done: the failed one stays for Retry, and so would a cancelled one.
    queue.clearDone();
    EXPECT_EQ(order(), u"ba"_s);
    EXPECT_TRUE(queue.remove(a));
    EXPECT_FALSE(queue.remove(a));
    EXPECT_TRUE(queue.remove(b));
    EXPECT_EQ(queue.count(), 0);
}

// Several entries moved at once keep their order among themselves, wherever
// they go and in whatever order they were named.
TEST(DownloadQueue, SeveralEntriesMoveTogetherInTheirOrder)
{
    const struct {
        const char* what;
        QList<int> moved;  // by position, 0 = a
        int row;           // put before the entry now at this row (-1: moveToTop, 99: moveToBottom)
        const char* order;
        bool changed;
    } cases[] = {
        {"to the top", {2, 4}, -1, "ceabd", true},
        {"to the top, named out of order", {4, 2}, -1, "ceabd", true},
        {"to the bottom", {0, 3}, 99, "bcead", true},
        {"already on top", {0, 1}, -1, "abcde", false},
        {"already at the bottom", {3, 4}, 99, "abcde", false},
        {"dropped between rows", {0, 1}, 4, "cdabe", true},
        {"dropped below the last row", {1}, 5, "acdeb", true},
        {"dropped on a moved row: before the next one left", {1, 2}, 2, "abcde", false},
        {"dropped down onto the row below", {0}, 2, "bacde", true},
        {"dropped up", {3, 4}, 1, "adebc", true},
        {"nothing named", {}, 0, "abcde", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadQueue queue;
        QList<quint64> ids;
        for (const char* name : {"a", "b", "c", "d", "e"})
            ids << queue.add(entry(u"http://h/"_s + QLatin1String(name), u"/t/"_s + QLatin1String(name)), {});
        QList<quint64> moved;
        for (const int at : c.moved)
            moved << ids.at(at);
        const bool changed = c.row < 0    ? queue.moveToTop(moved)
                             : c.row > 5 ? queue.moveToBottom(moved)
                                         : queue.move(moved, c.row);
        QString order;
        for (const QueueEntry& each : queue.entries())
            order += each.link.back();
        EXPECT_EQ(order, QLatin1String(c.order));
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(queue.count(), 5);
    }
    // An id the queue does not hold moves nothing.
    DownloadQueue queue;
    queue.add(entry(u"http://h/a"_s, u"/t/a"_s), {});
    EXPECT_FALSE(queue.moveToBottom({12345}));
}

}  // namespace
