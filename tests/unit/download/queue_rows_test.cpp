#include "download/queue_rows.h"

#include "qstring_printing.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

QueueEntry entry(QueueState state, const QString& file, const QString& message = {})
{
    QueueEntry made;
    made.link = u"https://rutube.ru/video/0123456789abcdef0123456789abcdef/"_s;
    made.file = file;
    made.state = state;
    made.message = message;
    return made;
}

// The name, state and link of an entry in each state, in both languages; the
// running entry's columns are empty for any other entry.
TEST(QueueRows, EachStateReadsInWordsWithTheReasonOfAFailureWithoutItsTag)
{
    const struct {
        const char* what;
        QueueEntry entry;
        QString name, english, russian;
    } cases[] = {
        {"waiting, named", entry(QueueState::Waiting, u"/home/u/Видео/Клип.mp4"_s), u"Клип.mp4"_s, u"waiting"_s,
         u"ждёт"_s},
        // No file name yet (its title is being looked up): the link stands for it.
        {"waiting, only a folder", entry(QueueState::Waiting, u"/home/u/Видео/"_s),
         u"https://rutube.ru/video/0123456789abcdef0123456789abcdef/"_s, u"waiting"_s, u"ждёт"_s},
        {"resolving", entry(QueueState::Resolving, u"/tmp/a.flv"_s), u"a.flv"_s, u"resolving"_s,
         u"проверка ссылки"_s},
        {"downloading", entry(QueueState::Downloading, u"/tmp/a.flv"_s), u"a.flv"_s, u"downloading"_s, u"закачка"_s},
        {"done", entry(QueueState::Done, u"/tmp/a.flv"_s), u"a.flv"_s, u"done"_s, u"готово"_s},
        {"failed", entry(QueueState::Failed, u"/tmp/a.flv"_s, u"[Error] Some errors were detected. Code: 8"_s),
         u"a.flv"_s, u"failed: Some errors were detected. Code: 8"_s,
         u"не удалось: Some errors were detected. Code: 8"_s},
        {"failed, logged in Russian", entry(QueueState::Failed, u"/tmp/a.flv"_s, u"[Ошибка] Сервис не ответил за 5 с."_s),
         u"a.flv"_s, u"failed: Сервис не ответил за 5 с."_s, u"не удалось: Сервис не ответил за 5 с."_s},
        {"failed, no reason", entry(QueueState::Failed, u"/tmp/a.flv"_s), u"a.flv"_s, u"failed"_s, u"не удалось"_s},
        {"cancelled", entry(QueueState::Cancelled, u"/tmp/a.flv"_s), u"a.flv"_s, u"cancelled"_s, u"отменено"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool russian : {false, true}) {
            EXPECT_EQ(queueCellText(c.entry, QueueColumn::Name, nullptr, russian), c.name);
            EXPECT_EQ(queueCellText(c.entry, QueueColumn::State, nullptr, russian), russian ? c.russian : c.english);
            EXPECT_EQ(queueCellText(c.entry, QueueColumn::Link, nullptr, russian), c.entry.link);
            for (const QueueColumn column :
                 {QueueColumn::Progress, QueueColumn::Size, QueueColumn::Speed, QueueColumn::TimeLeft}) {
                EXPECT_EQ(queueCellText(c.entry, column, nullptr, russian), QString());
            }
        }
    }
    EXPECT_EQ(queueColumnTitle(QueueColumn::TimeLeft, false), u"Time left"_s);
    EXPECT_EQ(queueColumnTitle(QueueColumn::TimeLeft, true), u"Осталось"_s);
}

ProgressUpdate report(std::optional<int> gauge, std::optional<QString> downloaded, std::optional<QString> total = {})
{
    ProgressUpdate update;
    update.gauge = gauge;
    update.downloaded = std::move(downloaded);
    update.total = std::move(total);
    return update;
}

TEST(QueueRows, TheRunningEntryShowsItsGaugeSizeSpeedAndTimeLeft)
{
    const QueueEntry running = entry(QueueState::Downloading, u"/tmp/a.flv"_s);
    const auto cell = [&](const QueueRunProgress& progress, QueueColumn column, bool russian = false) {
        return queueCellText(running, column, &progress, russian);
    };
    QueueRunProgress progress{QLocale(QLocale::English)};
    progress.update(report(std::nullopt, std::nullopt, u"100.00 MB"_s), 0);
    progress.update(report(10, u"  10.00 MB"_s), 0);
    // One report: no rate yet.
    EXPECT_EQ(cell(progress, QueueColumn::Progress), u"10%"_s);
    EXPECT_EQ(cell(progress, QueueColumn::Speed), QString());
    EXPECT_EQ(cell(progress, QueueColumn::TimeLeft), QString());
    EXPECT_EQ(cell(progress, QueueColumn::Size), u"10.00 MB of 100.00 MB"_s);
    EXPECT_EQ(cell(progress, QueueColumn::Size, true), u"10.00 MB из 100.00 MB"_s);

    progress.update(report(20, u"20.00 MB"_s), 2000);
    EXPECT_EQ(cell(progress, QueueColumn::Speed), u"5.00 MB/s"_s);
    EXPECT_EQ(cell(progress, QueueColumn::Speed, true), u"5.00 МБ/с"_s);
    EXPECT_EQ(cell(progress, QueueColumn::TimeLeft), u"0:00:16"_s);  // 80 % at 10 % in 2 s
    // Not the entry under way (any longer): nothing of the run.
    EXPECT_EQ(queueCellText(entry(QueueState::Done, u"/tmp/a.flv"_s), QueueColumn::Speed, &progress, false),
              QString());

    // The speed follows a change within seconds; it is not the average since the start.
    for (int second = 3; second <= 10; ++second)
        progress.update(report(20 + second, QString::number(second * 10) + u".00 MB"_s), second * 1000);
    EXPECT_EQ(cell(progress, QueueColumn::Speed), u"10.00 MB/s"_s);

    // HLS reports the video's length as its total: the size is the amount alone.
    QueueRunProgress hls{QLocale(QLocale::English)};
    hls.update(report(5, u"1,536.00 MB"_s, u"1:02:03"_s), 0);
    EXPECT_EQ(cell(hls, QueueColumn::Size), u"1,536.00 MB"_s);
}

TEST(QueueRows, AmountsAreReadBackAsTheStatusBarShowsThem)
{
    // As the engine writes them, in the locale it writes them in.
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Russian), QLocale::c()}) {
        const QString shown = formatMegabytes(1234.5, locale);
        EXPECT_EQ(shownAmountBytes(shown, locale), 1234.5 * 1048576) << shown.toStdString();
    }
    EXPECT_EQ(shownAmountBytes(u"1234.567 kB"_s, QLocale(QLocale::Russian)), 1234.567 * 1024);  // rtmpdump's own
    for (const QString& other : {u""_s, u"0:01:02"_s, u"abc MB"_s, u"-1.00 MB"_s, u"12"_s}) {
        EXPECT_EQ(shownAmountBytes(other, QLocale(QLocale::English)), std::nullopt) << other.toStdString();
    }
}

}  // namespace
