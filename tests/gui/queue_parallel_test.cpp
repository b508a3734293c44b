// Several entries of the queue at once ("queue parallel"): each runs on its
// own, with its own row, progress and named log lines; the status bar shows
// them all; Stop ends them all, a row's own Stop one; Pause now holds them
// all. A small shell script stands in for wget.
#include "download/queue_rows.h"
#include "qstring_printing.h"
#include "test_environment.h"
#include "wait_until.h"
#include "window/queue_table_model.h"
#include "window_fixture.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <functional>
#include <string_view>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kHttpLink = u"http://video-1-12.rutube.ru/vol3/movies/0f/b4/0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0-1.flv?e=1"_s;

// wget that reports N0% for file N.flv, writes half of it, waits for the file
// "go" beside it and writes the rest; with -c it writes the rest at once. For
// a file named in "fail" beside it, it ends with 8 (the server's error) instead.
const QByteArray kWget = R"(c=0
while [ $# -gt 0 ]; do [ "$1" = -O ] && o=$2; [ "$1" = -c ] && c=1; shift; done
n=$(basename "$o" .flv.part)
if [ $c = 1 ]; then echo "rest $n" >> "$o"; exit 0; fi
echo "half $n" > "$o"
echo "   512K .......... .......... ${n}0% 1.0M 1s"
while [ ! -e "$(dirname "$0")/go" ]; do sleep 0.02; done
grep -qx "$n" "$(dirname "$0")/fail" 2>/dev/null && exit 8
echo "rest $n" >> "$o"
exit 0)";

class QueueParallel : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        queueLinks = true;
        toolsDir = test_env::freshDir(u"tools"_s) + u'/';
    }
    void TearDown() override
    {
        if (window && window->Downloads_under_way() > 0) {
            QTest::mouseClick(window->btn_stop, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([this] { return window->Downloads_under_way() == 0; }));
        }
        WindowTest::TearDown();
    }

    // The desktop's balloons: title, text.
    QStringList balloons;

    // The window over `count` waiting entries (N.flv for link N; with `same`,
    // all are link 1 into 1.flv), "queue parallel" at `parallel`, its log kept.
    void openWith(int count, int parallel, bool same = false)
    {
        writeIni("[Main]\nqueue parallel=" + QByteArray::number(parallel) + "\n");
        QByteArray queue = "kovinta queue 1\n";
        for (int n = 1; n <= count; ++n) {
            const QByteArray number = QByteArray::number(same ? 1 : n);
            queue += "waiting\t" + link(same ? 1 : n).toUtf8() + '\t' + saveDir.toUtf8() + number + ".flv\t\n";
        }
        test_env::writeFile(programDir + u"queue.txt"_s, queue);
        const QString wget = toolsDir + u"wget"_s;
        test_env::writeFile(wget, "#!/bin/sh\n" + kWget + "\n");
        QFile::setPermissions(wget, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set before the window's first turn of the event loop starts the queue.
        DesktopPeers desktop;
        desktop.balloon = [this](const QString&, const QString& text, QSystemTrayIcon::MessageIcon) {
            balloons << text;
        };
        window = std::make_unique<Tfrm_main>(Tfrm_main::Options{folder(), {}, false, desktop});
        AppSettings.queue_links = queueLinks;
        collectLog();
        AppSettings.wget_binary = wget;
    }
    void go() { test_env::writeFile(toolsDir + u"go"_s, {}); }

    static QString link(int n) { return kHttpLink + u"&n="_s + QString::number(n); }
    QStringList column(QueueColumn which) const
    {
        const QAbstractItemModel* model = window->tbl_queue->model();
        QStringList list;
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->index(row, int(which)).data().toString();
        return list;
    }
    QStringList states() const { return column(QueueColumn::State); }
    QByteArray file(int n) const { return test_env::readFile(saveDir + QString::number(n) + u".flv"_s); }
    QByteArray partial(int n) const { return test_env::readFile(saveDir + QString::number(n) + u".flv.part"_s); }
    void selectRows(std::initializer_list<int> rows) const
    {
        window->tbl_queue->clearSelection();
        for (const int row : rows) {
            window->tbl_queue->selectionModel()->select(window->tbl_queue->model()->index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Lines of the log that name the entry `n`'s file.
    qsizetype linesNaming(int n) const
    {
        const QString name = QString::number(n) + u".flv: "_s;
        return std::count_if(logged.cbegin(), logged.cend(), [&](const QString& line) { return line.startsWith(name); });
    }

    QString toolsDir;
};

const QStringList kDownloading3Waiting1{u"downloading"_s, u"downloading"_s, u"downloading"_s, u"waiting"_s};

TEST_F(QueueParallel, ThreeEntriesRunAtOnceEachWithItsRowProgressAndNamedLines)
{
    openWith(4, 3);
    ASSERT_TRUE(waitUntil([this] { return column(QueueColumn::Progress).value(2) == u"30%"_s; }));
    ASSERT_TRUE(waitUntil([this] { return column(QueueColumn::Progress).mid(0, 2) == QStringList{u"10%"_s, u"20%"_s}; }));
    EXPECT_EQ(states(), kDownloading3Waiting1);
    EXPECT_EQ(column(QueueColumn::Progress).value(3), QString());
    EXPECT_EQ(window->Downloads_under_way(), 3);
    // The status bar: how many run and their average gauge.
    EXPECT_EQ(window->advbar_panel[1]->text(), u"Downloads: 3, 20%"_s);
    EXPECT_EQ(window->gprg->value(), 20);
    EXPECT_TRUE(window->btn_stop->isEnabled());
    for (const int n : {1, 2, 3})
        EXPECT_GT(linesNaming(n), 0) << n << "\n" << log().toStdString();

    go();
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList(4, u"done"_s); }));
    for (const int n : {1, 2, 3, 4}) {
        const QByteArray number = QByteArray::number(n);
        EXPECT_EQ(file(n), "half " + number + "\nrest " + number + "\n") << n;
    }
    // Named also when it ran alone, as others might have run beside it.
    EXPECT_GT(linesNaming(4), 0);
    ASSERT_TRUE(waitUntil([this] { return window->Downloads_under_way() == 0; }));
    EXPECT_EQ(window->advbar_panel[1]->text(), QString());
    EXPECT_FALSE(window->btn_stop->isEnabled());
    EXPECT_FALSE(window->gprg->isTextVisible());
}

// The same link into the same name twice at once: the second takes "(2)",
// and neither writes into the other's file.
TEST_F(QueueParallel, TheSameLinkTwiceAtOnceGoesIntoTwoWholeFiles)
{
    openWith(2, 2, true);
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList(2, u"downloading"_s); }));
    go();
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList(2, u"done"_s); }));
    EXPECT_EQ(file(1), "half 1\nrest 1\n");
    EXPECT_EQ(test_env::readFile(saveDir + u"1 (2).flv"_s), "half 1 (2)\nrest 1 (2)\n");
}

// With the queue off, a link that comes while a download runs is not taken,
// whichever way it comes (a later start's hand-over, the auto-download's
// request, Download pressed): the run under way goes on into its own whole
// file, nothing else is written and the queue stays empty.
TEST_F(QueueParallel, WithTheQueueOffALinkWhileOneRunsLeavesTheRunAlone)
{
    queueLinks = false;
    openWith(0, 1);
    pressDownload(link(1), saveDir + u"1.flv"_s);
    ASSERT_TRUE(waitUntil([this] { return partial(1) == "half 1\n"; }));

    const QString notTaken = u"[Warning] A download runs and the queue is off: "_s + link(2) + u" was not taken."_s;
    const struct {
        const char* way;
        std::function<void()> hand;
    } ways[] = {
        {"hand-over", [this] { EXPECT_EQ(window->Take_links({link(2)}).refused, 1); }},
        {"auto-download", [this] { window->Download_or_queue(link(2), saveDir + u"2.flv"_s); }},
        {"Download", [this] { pressDownload(link(2), saveDir + u"2.flv"_s); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        logged.clear();
        way.hand();
        QTest::qWait(100);
        // The button is off while a download runs: pressing it says nothing.
        if (window->btn_download->isEnabled() || std::string_view(way.way) != "Download") {
            EXPECT_TRUE(logged.contains(notTaken)) << log().toStdString();
        }
        EXPECT_TRUE(RunState.http_download_running);
        EXPECT_FALSE(QFile::exists(saveDir + u"2.flv.part"_s));
    }
    go();
    ASSERT_TRUE(waitUntil([this] { return idle(); }));
    EXPECT_EQ(file(1), "half 1\nrest 1\n");
    EXPECT_FALSE(QFile::exists(saveDir + u"2.flv"_s));
    EXPECT_EQ(window->tbl_queue->model()->rowCount(), 0);
}

// Hidden, each entry's end says so at the tray, the one on the window's own
// engine and the one beside it alike: a failure with its reason.
TEST_F(QueueParallel, EachEntrysEndIsReportedAtTheTrayWhileHidden)
{
    openWith(2, 2);
    RunState.window_hidden = true;
    test_env::writeFile(toolsDir + u"fail"_s, "1\n");
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList(2, u"downloading"_s); }));
    go();
    ASSERT_TRUE(waitUntil([this] { return window->Downloads_under_way() == 0; }));
    EXPECT_EQ(states(), (QStringList{u"failed: Some errors were detected. Code: 8"_s, u"done"_s}));
    balloons.sort();
    EXPECT_EQ(balloons, (QStringList{u"Download complete: 2.flv"_s,
                                     u"Download failed: 1.flv\nSome errors were detected. Code: 8"_s}));
}

// A row's own Stop ends that entry and the queue goes on; Stop ends them all
// and holds the queue; Remove takes a running entry's partial with it.
TEST_F(QueueParallel, RowStopEndsOneStopEndsAllRemoveTakesThePartial)
{
    openWith(5, 2);
    ASSERT_TRUE(waitUntil([this] { return partial(1) == "half 1\n" && partial(2) == "half 2\n"; }));
    selectRows({0});
    QTest::mouseClick(window->btn_queue_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return states().mid(0, 3) == QStringList{u"cancelled"_s, u"downloading"_s, u"downloading"_s}; }));
    EXPECT_EQ(partial(1), "half 1\n");  // kept, as by Stop

    selectRows({1});
    QTest::mouseClick(window->btn_queue_remove, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return partial(4) == "half 4\n"; }));
    EXPECT_FALSE(QFile::exists(saveDir + u"2.flv.part"_s));
    EXPECT_EQ(states(), (QStringList{u"cancelled"_s, u"downloading"_s, u"downloading"_s, u"waiting"_s}));

    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return window->Downloads_under_way() == 0; }));
    QTest::qWait(100);  // the queue's next turn, had it one
    EXPECT_EQ(states(), (QStringList{u"cancelled"_s, u"cancelled"_s, u"cancelled"_s, u"waiting"_s}));
    EXPECT_EQ(partial(3), "half 3\n");
    EXPECT_EQ(partial(4), "half 4\n");
    EXPECT_FALSE(window->btn_stop->isEnabled());
}

// Pause now stops every entry under way; each waits again and goes on from
// its partial when the queue starts again.
TEST_F(QueueParallel, PauseNowHoldsEveryRunningEntryWhichGoesOnFromItsPartial)
{
    openWith(3, 2);
    ASSERT_TRUE(waitUntil([this] { return partial(1) == "half 1\n" && partial(2) == "half 2\n"; }));
    QTest::mouseClick(window->btn_queue_pause_now, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return window->Downloads_under_way() == 0; }));
    EXPECT_EQ(states(), QStringList(3, u"waiting"_s));
    EXPECT_TRUE(window->Queue_paused());

    go();
    QTest::mouseClick(window->btn_queue_pause, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList(3, u"done"_s); }));
    EXPECT_EQ(file(1), "half 1\nrest 1\n");
    EXPECT_EQ(file(2), "half 2\nrest 2\n");
    EXPECT_EQ(file(3), "half 3\nrest 3\n");
}

// Closing the program with two entries under way ends both tools; both go on
// from their partials at the next start.
TEST_F(QueueParallel, EntriesUnderWayAtTheEndGoOnFromTheirPartialsAtTheNextStart)
{
    openWith(2, 2);
    ASSERT_TRUE(waitUntil([this] { return partial(1) == "half 1\n" && partial(2) == "half 2\n"; }));
    shutDown();
    EXPECT_EQ(partial(1), "half 1\n");
    EXPECT_EQ(partial(2), "half 2\n");

    RunState = TRunState{};  // as a new process has it
    open();
    AppSettings.wget_binary = toolsDir + u"wget"_s;
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList(2, u"done"_s); }));
    EXPECT_EQ(file(1), "half 1\nrest 1\n");
    EXPECT_EQ(file(2), "half 2\nrest 2\n");
}

// The spin box beside "Queue" keeps the setting; more room starts waiting
// entries at once.
TEST_F(QueueParallel, TheMainPageSpinBoxSetsHowManyRunAndStartsMoreAtOnce)
{
    openWith(3, 1);
    ASSERT_TRUE(waitUntil([this] { return partial(1) == "half 1\n"; }));
    QTest::qWait(100);
    EXPECT_EQ(states(), (QStringList{u"downloading"_s, u"waiting"_s, u"waiting"_s}));
    auto* spin = control<QSpinBox>("se_queue_parallel");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 1);
    EXPECT_EQ(spin->maximum(), 4);
    spin->setValue(3);
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList(3, u"downloading"_s); }));
    go();
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList(3, u"done"_s); }));
    window->Save_all_settings();
    EXPECT_TRUE(readIni().contains("queue parallel=3\n")) << readIni().toStdString();
}

}  // namespace
