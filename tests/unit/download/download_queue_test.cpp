#include "download/download_queue.h"

#include "qstring_printing.h"
#include "test_environment.h"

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
    const QList<QueueEntry> entries{
        entry(u"http://rutube.ru/tracks/1.html?v=abc"_s, u"/home/u/Downloads/Title.flv"_s),
        entry(u"https://rutube.ru/video/0123/"_s, u"/home/u/Видео/Клип (2).mp4"_s, QueueState::Done),
        // Fields holding what separates fields and lines.
        entry(u"http://h/a\tb\\c"_s, u"/tmp/x\ny\r.flv"_s, QueueState::Failed,
              u"[Error] Some errors were detected. Code: 8"_s),
        entry(u"http://h/c"_s, u"/tmp/c.flv"_s, QueueState::Cancelled),
    };
    const QByteArray text = formatQueue(entries);
    EXPECT_TRUE(text.startsWith("kovinta queue 1\n"));
    EXPECT_EQ(text.count('\n'), 5) << text.toStdString();
    const ParsedQueue parsed = parseQueue(text);
    EXPECT_FALSE(parsed.damaged());
    EXPECT_EQ(parsed.entries, entries);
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
        {"another header", "kovinta queue 2\nwaiting\thttp://h/a\t/tmp/a\t\n", 1, 0, false},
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
    ASSERT_TRUE(saveQueueFile(path, loaded.entries));
    const LoadedQueue again = loadQueueFile(path);
    EXPECT_TRUE(again.setAside.isEmpty());
    EXPECT_EQ(again.entries, loaded.entries);
    EXPECT_TRUE(QFile::exists(path));
}

TEST(DownloadQueue, OrderRemovalRetryAndTheNextWaiting)
{
    DownloadQueue queue;
    const quint64 a = queue.add(entry(u"http://h/a"_s, u"/t/a"_s));
    const quint64 b = queue.add(entry(u"http://h/b"_s, u"/t/b"_s));
    const quint64 c = queue.add(entry(u"http://h/c"_s, u"/t/c"_s));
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
    queue.clearFinished();
    EXPECT_EQ(order(), u"a"_s);
    EXPECT_TRUE(queue.remove(a));
    EXPECT_FALSE(queue.remove(a));
    EXPECT_EQ(queue.count(), 0);
}

}  // namespace
