#include "download/queue_file_writer.h"

#include "qstring_printing.h"
#include "test_environment.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;

// What a writer reported: how often it settled, each failure it said.
struct Reports {
    explicit Reports(QueueFileWriter& writer)
    {
        QObject::connect(&writer, &QueueFileWriter::settled, &writer, [this] { ++settled; });
        QObject::connect(&writer, &QueueFileWriter::failed, &writer, [this](const QString& why) { failures << why; });
    }
    // Waits for the next settling after `before` of them.
    bool settledAfter(int before) { return waitUntil([&] { return settled > before; }, 5000); }
    int settled = 0;
    QStringList failures;
};

// Lets the event loop run for `ms`.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= ms; });
}

QList<QueueEntry> entries(int count)
{
    QList<QueueEntry> list;
    for (int n = 1; n <= count; ++n) {
        QueueEntry entry;
        entry.link = u"https://rutube.ru/video/%1/"_s.arg(n);
        entry.file = u"/home/u/Downloads/%1.mp4"_s.arg(n);
        list << entry;
    }
    return list;
}

// A burst of changes is one write of the newest state, made after the burst
// and not while it comes.
TEST(QueueFileWriter, ABurstOfChangesIsWrittenOnceWithTheNewestState)
{
    const QString path = test_env::freshDir(u"writer-burst"_s) + u"/queue.txt"_s;
    QueueFileWriter writer(path);
    Reports reports(writer);
    for (int n = 1; n <= 50; ++n)
        writer.schedule(entries(n), n == 50);
    EXPECT_TRUE(writer.pending());
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(reports.settledAfter(0));
    EXPECT_FALSE(writer.pending());
    EXPECT_EQ(test_env::readFile(path), formatQueue(entries(50), true));
    spin(QueueFileWriter::kBurstMs * 2);
    EXPECT_EQ(reports.settled, 1);  // nothing more was written
    EXPECT_EQ(reports.failures, QStringList());
}

// Flushed, what is still to be written is on disk when the call returns; a
// writer that goes away writes what it still had.
TEST(QueueFileWriter, FlushAndTheEndWriteWhatIsLeftAtOnce)
{
    const QString dir = test_env::freshDir(u"writer-flush"_s);
    const QString path = dir + u"/queue.txt"_s;
    {
        QueueFileWriter writer(path);
        writer.schedule(entries(2), false);
        EXPECT_EQ(writer.flush(), QString());
        EXPECT_EQ(test_env::readFile(path), formatQueue(entries(2), false));
        EXPECT_FALSE(writer.pending());

        writer.schedule(entries(3), true);
    }
    EXPECT_EQ(test_env::readFile(path), formatQueue(entries(3), true));
    // Nothing asked for, nothing written.
    QFile::remove(path);
    {
        QueueFileWriter writer(path);
        EXPECT_EQ(writer.flush(), QString());
    }
    EXPECT_FALSE(QFile::exists(path));
}

// A write that fails (no folder) is said once for its cause, however often
// the queue changes; once one succeeds, the next failure is said again.
TEST(QueueFileWriter, AFailureIsSaidOnceUntilAWriteSucceeds)
{
    const QString dir = test_env::freshDir(u"writer-fail"_s) + u"/gone"_s;
    const QString path = dir + u"/queue.txt"_s;
    QueueFileWriter writer(path);
    Reports reports(writer);
    for (int round = 1; round <= 3; ++round) {
        writer.schedule(entries(round), false);
        ASSERT_TRUE(reports.settledAfter(round - 1));
    }
    ASSERT_EQ(reports.failures.size(), 1);
    EXPECT_FALSE(reports.failures.first().isEmpty());

    ASSERT_TRUE(QDir().mkpath(dir));
    writer.schedule(entries(4), false);
    EXPECT_EQ(writer.flush(), QString());
    EXPECT_EQ(test_env::readFile(path), formatQueue(entries(4), false));

    ASSERT_TRUE(QDir(dir).removeRecursively());
    writer.schedule(entries(5), false);
    EXPECT_FALSE(writer.flush().isEmpty());
    EXPECT_EQ(reports.failures.size(), 2);
}

}  // namespace
