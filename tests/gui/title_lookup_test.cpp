// The title lookup behind "get name" (against a page server on 127.0.0.1) and
// the auto-download timer, with the test's own clock.
#include "desktop_fixture.h"
#include "page_server.h"

#include "core/run_state.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace {

const QString kNameError = QStringLiteral("[Error] Error while trying to get filename");

QByteArray filler(qsizetype bytes)
{
    QByteArray text;
    while (text.size() < bytes)
        text += "<!-- a line of the page that is not the title, sixty-four b -->\n";
    return text.left(bytes);
}

}  // namespace

class TitleLookup : public DesktopTest {
protected:
    Tfrm_main& openLooking()
    {
        openDesktop();
        AppSettings.track_info_prefix = server.url(QStringLiteral("/trackinfo/"));
        window->edt_savename->setEditText(oldField());
        window->show();
        return *window;
    }
    QString oldField() const { return saveDir + QStringLiteral("old name.flv"); }
    static QString pagePath(const QString& id = kTrackId)
    {
        return QStringLiteral("/trackinfo/") + id + QStringLiteral(".html");
    }
    void clickLabel() { QTest::mouseClick(window->lbl_get_name, Qt::LeftButton); }
    bool waitForLookup()
    {
        return waitUntil([] { return !RunState.name_lookup_running; });
    }
    QString field() const { return window->edt_savename->currentText(); }

    PageServer server;
};

TEST_F(TitleLookup, AClickShowsQueryUntilTheNameArrivesInTheFieldsFolder)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("Two words"));
    const struct {
        int language;
        QString query;
        QString rest;
    } cases[] = {{0, QStringLiteral("query..."), QStringLiteral("get name")},
                 {1, QStringLiteral("запрос..."), QStringLiteral("получить")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        openLooking();
        AppSettings.language = static_cast<std::uint8_t>(c.language);
        window->edt_ads->setText(kTrackPage);
        server.hold();

        clickLabel();
        ASSERT_TRUE(RunState.name_lookup_running);
        EXPECT_EQ(window->lbl_get_name->text(), c.query);
        EXPECT_FALSE(window->lbl_get_name->font().underline());

        server.release();
        ASSERT_TRUE(waitForLookup());
        EXPECT_EQ(window->lbl_get_name->text(), c.rest);
        EXPECT_TRUE(window->lbl_get_name->font().underline());
        EXPECT_EQ(field(), saveDir + QStringLiteral("Two_words"));
        EXPECT_TRUE(logLines().isEmpty());
        shutDown();
    }
}

TEST_F(TitleLookup, ThePageDecidesTheName)
{
    ASSERT_TRUE(server.listening());
    const struct {
        const char* what;
        QByteArray page;  // empty: the server has none (404)
        QString name;     // empty: the error line, field unchanged
    } cases[] = {
        {"upper-case tag", "<TITLE><![CDATA[Loud one]]></TITLE>", QStringLiteral("Loud_one")},
        {"title without CDATA", "<title>Plain</title>", {}},
        // A single read of the first 2048 bytes missed it.
        {"title after 10 KiB", filler(10240) + trackInfoPage("Far away"), QStringLiteral("Far_away")},
        {"Cyrillic title", trackInfoPage("Ёлка зимой: 2 часть"), QStringLiteral("Ёлка_зимой_2_часть")},
        {"no page", {}, {}},
        {"blank title", trackInfoPage("   "), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.page.isEmpty())
            server.remove(pagePath());
        else
            server.put(pagePath(), c.page);
        openLooking();
        window->edt_ads->setText(kTrackPage);
        clickLabel();
        ASSERT_TRUE(waitForLookup());
        if (c.name.isEmpty()) {
            EXPECT_EQ(field(), oldField());
            EXPECT_EQ(logLines(), QStringList{kNameError});
        } else {
            EXPECT_EQ(field(), saveDir + c.name);
            EXPECT_TRUE(logLines().isEmpty()) << logLines().join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(window->lbl_get_name->text(), QStringLiteral("get name"));
        shutDown();
    }
}

TEST_F(TitleLookup, ThePageIsReadUntilTheTitleOrAQuarterMebibyte)
{
    ASSERT_TRUE(server.listening());
    const QString sizeLine = QStringLiteral("DEBUG: Get_name() source code was successfully loaded, size: ");
    auto loggedSize = [&]() -> qsizetype {
        for (const QString& line : logLines())
            if (line.startsWith(sizeLine))
                return line.mid(sizeLine.size()).chopped(1).toLongLong();
        return -1;
    };

    server.put(pagePath(), filler(1024 * 1024));
    openLooking();
    AppSettings.debug_mode = true;
    window->edt_ads->setText(kTrackPage);
    clickLabel();
    ASSERT_TRUE(waitForLookup());
    EXPECT_EQ(loggedSize(), 256 * 1024);
    EXPECT_TRUE(logLines().contains(kNameError));
    EXPECT_TRUE(logLines().contains(QStringLiteral("DEBUG: Get_name() hash: ") + kTrackId));
    shutDown();

    // Under the limit: only stopping at the title's end keeps the size below the page's.
    const QByteArray page = trackInfoPage("Early") + filler(200 * 1024);
    server.put(pagePath(), page);
    openLooking();
    AppSettings.debug_mode = true;
    window->edt_ads->setText(kTrackPage);
    clickLabel();
    ASSERT_TRUE(waitForLookup());
    EXPECT_EQ(field(), saveDir + QStringLiteral("Early"));
    EXPECT_GT(loggedSize(), 0);
    EXPECT_LT(loggedSize(), page.size()) << "reading went on after the title";
}

TEST_F(TitleLookup, NoTrackIdOrALookupRunningMeansNoNewLookup)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("Once"));
    openLooking();

    window->edt_ads->setText(QStringLiteral("http://rutube.ru/tracks/1234567.html?v=short"));
    clickLabel();
    EXPECT_FALSE(RunState.name_lookup_running);
    EXPECT_EQ(window->lbl_get_name->text(), QStringLiteral("get name"));

    window->edt_ads->setText(kTrackPage);
    server.hold();
    clickLabel();
    clickLabel();
    server.release();
    ASSERT_TRUE(waitForLookup());
    EXPECT_EQ(server.requests(), QStringList{pagePath()});
    EXPECT_EQ(field(), saveDir + QStringLiteral("Once"));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TitleLookup, WithoutAProxyOfItsOwnTheLookupIgnoresTheEnvironmentsProxy)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("Direct"));
    // Nothing listens there: a lookup through it would fail.
    const QByteArray deadProxy = "http://127.0.0.1:9";
    qputenv("http_proxy", deadProxy);
    qputenv("HTTP_PROXY", deadProxy);
    qputenv("all_proxy", deadProxy);
    openLooking();
    window->edt_ads->setText(kTrackPage);
    clickLabel();
    const bool ended = waitForLookup();
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    qunsetenv("all_proxy");
    ASSERT_TRUE(ended);
    EXPECT_EQ(field(), saveDir + QStringLiteral("Direct"));
}

TEST_F(TitleLookup, TheLabelTurnsGreenWhilePressedOnlyWithALink)
{
    openLooking();
    const QColor black(Qt::black);
    const QColor green(Qt::darkGreen);
    auto colour = [&] { return window->lbl_get_name->palette().color(QPalette::WindowText); };

    QTest::mousePress(window->lbl_get_name, Qt::LeftButton);
    EXPECT_NE(colour(), green);
    QTest::mouseRelease(window->lbl_get_name, Qt::LeftButton);
    EXPECT_EQ(colour(), black);

    window->edt_ads->setText(QStringLiteral("no track id here"));
    QTest::mousePress(window->lbl_get_name, Qt::RightButton);
    EXPECT_EQ(colour(), green);
    QTest::mouseRelease(window->lbl_get_name, Qt::RightButton);
    EXPECT_EQ(colour(), black);
}

TEST_F(TitleLookup, TheClipboardsLookupLeavesTheLabelAndFillsTheFieldWithoutAutoDownload)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("From the clipboard"));
    openLooking();
    window->chk_sniff_rutube->setChecked(true);
    AppSettings.auto_name_detection = true;
    server.hold();

    clipboard->copy(kTrackPage);
    ASSERT_TRUE(RunState.name_lookup_running);
    EXPECT_EQ(window->lbl_get_name->text(), QStringLiteral("get name"));
    EXPECT_TRUE(window->lbl_get_name->font().underline());
    EXPECT_FALSE(window->Autoname_armed());

    server.release();
    ASSERT_TRUE(waitForLookup());
    EXPECT_EQ(field(), saveDir + QStringLiteral("From_the_clipboard"));
}

TEST_F(TitleLookup, ALookedUpNameLeavesWithItsLinkAndTheUsersNameStays)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("Title of A"));
    const QString chosen = saveDir + QStringLiteral("chosen.flv");
    const struct {
        const char* what;
        std::function<void()> afterLookup;
        QString expected;  // once link B is typed
    } cases[] = {
        {"the title untouched", [] {}, saveDir},
        {"a name typed over it",
         [&] {
             window->edt_savename->lineEdit()->selectAll();
             QTest::keyClicks(window->edt_savename->lineEdit(), QStringLiteral("mine"));
         },
         QStringLiteral("mine")},
        {"a file chosen in the save dialog",
         [&] {
             QTest::keyClick(window->edt_ads, Qt::Key_S, Qt::ControlModifier);
             ASSERT_TRUE(window->dlg_savefile && window->dlg_savefile->isVisible());
             window->dlg_savefile->selectFile(chosen);
             static_cast<QDialog*>(window->dlg_savefile)->accept();
         },
         chosen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openLooking();
        window->edt_ads->setText(kTrackPage);
        clickLabel();
        ASSERT_TRUE(waitForLookup());
        ASSERT_EQ(field(), saveDir + QStringLiteral("Title_of_A"));
        c.afterLookup();

        window->edt_ads->selectAll();
        QTest::keyClicks(window->edt_ads, kOtherTrackPage);
        EXPECT_EQ(field(), c.expected);
        // Back to the first link: what the field holds now is kept.
        window->edt_ads->setText(kTrackPage);
        EXPECT_EQ(field(), c.expected);
        shutDown();
    }

    // The link field moved on while the lookup ran: its title goes nowhere.
    openLooking();
    window->edt_ads->setText(kTrackPage);
    server.hold();
    clickLabel();
    window->edt_ads->setText(kOtherTrackPage);
    server.release();
    ASSERT_TRUE(waitForLookup());
    EXPECT_EQ(field(), oldField());
    EXPECT_EQ(window->lbl_get_name->text(), QStringLiteral("get name"));
}

TEST_F(TitleLookup, GetNameIsPressedFromTheKeyboardAndByScreenReaders)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("By keys"));
    const struct {
        const char* way;
        std::function<void()> press;
    } ways[] = {
        {"Space", [&] { QTest::keyClick(window->lbl_get_name, Qt::Key_Space); }},
        {"Enter", [&] { QTest::keyClick(window->lbl_get_name, Qt::Key_Return); }},
        {"keypad Enter", [&] { QTest::keyClick(window->lbl_get_name, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"Ctrl+G in the link field", [&] { QTest::keyClick(window->edt_ads, Qt::Key_G, Qt::ControlModifier); }},
        {"the screen reader's press",
         [&] {
             QAccessibleInterface* link = QAccessible::queryAccessibleInterface(window->lbl_get_name);
             ASSERT_EQ(link->role(), QAccessible::Link);
             ASSERT_TRUE(link->actionInterface());
             link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        openLooking();
        // A Download pressed by mistake would ask the server for a descriptor.
        AppSettings.descriptor_host = server.url(QString()).mid(7);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->edt_ads->setText(kTrackPage);
        window->lbl_get_name->setFocus();
        ASSERT_TRUE(window->lbl_get_name->hasFocus());
        const qsizetype asked = server.requests().size();

        w.press();
        EXPECT_EQ(window->lbl_get_name->text(), QStringLiteral("query..."));
        ASSERT_TRUE(waitForLookup());
        EXPECT_EQ(field(), saveDir + QStringLiteral("By_keys"));
        EXPECT_EQ(server.requests().mid(asked), QStringList{pagePath()});
        EXPECT_FALSE(RunState.http_download_running);
        shutDown();
    }
}

class AutoDownload : public TitleLookup {
protected:
    Tfrm_main& openAuto(bool nameDetection)
    {
        openLooking();
        window->chk_sniff_rutube->setChecked(true);
        AppSettings.auto_start_downloading = true;
        AppSettings.auto_name_detection = nameDetection;
        return *window;
    }
    using Requests = std::vector<std::pair<QString, QString>>;
};

TEST_F(AutoDownload, WithoutNameDetectionTheDownloadStartsAtTheFirstTick)
{
    openAuto(false);
    EXPECT_EQ(clock->running(), 0) << "nothing ticks while idle";

    clipboard->copy(kTrackPage);
    EXPECT_TRUE(window->Autoname_armed());
    clock->advance(999);
    EXPECT_TRUE(requested.empty());
    clock->advance(1);
    EXPECT_EQ(requested, (Requests{{kTrackPage, oldField()}}));
    EXPECT_FALSE(window->Autoname_armed());
    EXPECT_EQ(clock->running(), 0);
}

TEST_F(AutoDownload, TheLookedUpNameIsTakenAtTheFirstTickAfterItArrived)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("Named"));
    openAuto(true);

    clipboard->copy(kTrackPage);
    ASSERT_TRUE(waitForLookup());
    EXPECT_EQ(field(), oldField()) << "the name waits for the timer";
    EXPECT_TRUE(requested.empty());

    clock->advance(1000);
    EXPECT_EQ(requested, (Requests{{kTrackPage, saveDir + QStringLiteral("Named")}}));
    EXPECT_FALSE(window->Autoname_armed());
}

TEST_F(AutoDownload, AFailedLookupStartsTheDownloadWithTheFieldsText)
{
    ASSERT_TRUE(server.listening());
    openAuto(true);  // the server has no page for the track

    clipboard->copy(kTrackPage);
    ASSERT_TRUE(waitForLookup());
    EXPECT_TRUE(logLines().contains(kNameError));
    clock->advance(1000);
    EXPECT_EQ(requested, (Requests{{kTrackPage, oldField()}}));
}

TEST_F(AutoDownload, ALookupThatOutlastsTheTickLimitStartsNothingAndItsNameIsDropped)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("Too late"));
    for (const int limit : {4, 2}) {
        SCOPED_TRACE(limit);
        openAuto(true);
        AppSettings.get_name_timeout = static_cast<std::uint8_t>(limit);
        server.hold();

        clipboard->copy(kTrackPage);
        clock->advance(limit * 1000);
        EXPECT_TRUE(window->Autoname_armed());
        clock->advance(1000);
        EXPECT_FALSE(window->Autoname_armed());
        EXPECT_TRUE(requested.empty());

        server.release();
        ASSERT_TRUE(waitForLookup());
        EXPECT_EQ(field(), oldField());

        // The next link is not given the dropped name.
        clipboard->copy(kOtherTrackPage);  // no page for it: its lookup fails
        ASSERT_TRUE(waitForLookup());
        clock->advance(1000);
        EXPECT_EQ(requested, (Requests{{kOtherTrackPage, oldField()}}));
        requested.clear();
        shutDown();
    }
}

TEST_F(AutoDownload, ANameForALinkNoLongerInTheFieldIsDroppedAndTheWaitGoesOn)
{
    ASSERT_TRUE(server.listening());
    server.put(pagePath(), trackInfoPage("First link"));
    openAuto(true);
    server.hold();

    clipboard->copy(kTrackPage);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    clock->advance(2000);
    clipboard->copy(kOtherTrackPage);  // a lookup runs: none starts for it; the timer goes on
    EXPECT_EQ(window->edt_ads->text(), kOtherTrackPage);
    clock->advance(1000);  // three ticks of four
    EXPECT_TRUE(window->Autoname_armed());
    EXPECT_TRUE(requested.empty());

    server.release();
    ASSERT_TRUE(waitForLookup());
    EXPECT_EQ(server.requests(), QStringList{pagePath()});
    EXPECT_EQ(field(), oldField());
    clock->advance(1000);
    EXPECT_EQ(requested, (Requests{{kOtherTrackPage, oldField()}}));
}

// With the queue on, a link found while another waits for its auto-download
// joins the queue after it: the waiting one goes first, named by its own
// lookup, and nothing copied is lost. The same holds for a link handed over by
// a later start. With name detection every entry is named by its own title,
// however many run at once.
TEST_F(AutoDownload, WithTheQueueOnLinksFoundWhileOneWaitsAreQueuedInCopyOrder)
{
    ASSERT_TRUE(server.listening());
    const struct {
        const char* what;
        bool nameDetection;
        bool handOver;  // every second link comes from a later start, not the clipboard
        int parallel = 1;
    } cases[] = {
        {"without name detection", false, false},
        {"with name detection", true, false},
        {"links handed over meanwhile", true, true},
        {"three at once", true, false, 3},
        {"three at once, handed over", true, true, 3},
    };
    QStringList links;
    for (int n = 0; n < 6; ++n) {
        const QString id = kTrackId.left(31) + QString::number(n);
        links << QStringLiteral("http://rutube.ru/tracks/%1.html?v=").arg(7000 + n) + id;
        server.put(pagePath(id), trackInfoPage("Clip " + QByteArray::number(n)));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        queueLinks = true;
        openAuto(c.nameDetection);
        AppSettings.queue_parallel = c.parallel;
        // The queue really runs: its requests fail at the page server (no descriptors).
        window->Request_download_hook = madeRequest;
        AppSettings.descriptor_host = server.url({}).mid(QStringLiteral("http://").size());

        // Half a second apart, faster than a waiting period.
        for (qsizetype n = 0; n < links.size(); ++n) {
            if (c.handOver && n % 2 == 1)
                window->Take_links({links.at(n)});
            else
                clipboard->copy(links.at(n));
            clock->advance(500);
        }
        ASSERT_TRUE(waitUntil([] { return !RunState.name_lookup_running; }));
        clock->advance(1000);  // a link still waiting goes
        ASSERT_TRUE(waitUntil([this, &links] {
            return window->downloadQueue().count() == links.size() && !window->Download_busy() &&
                   window->downloadQueue().nextWaiting() == 0;
        })) << [this] {
            QString list;
            for (const QueueEntry& entry : window->downloadQueue().entries())
                list += entry.link.right(3) + u' ' + entry.file + u' ' + QString::number(int(entry.state)) + u'\n';
            return list.toStdString();
        }();

        QStringList queued;
        for (const QueueEntry& entry : window->downloadQueue().entries())
            queued << entry.link;
        EXPECT_EQ(queued, links);
        EXPECT_FALSE(window->Autoname_armed());
        // The first waited for its title before it ran; with name detection,
        // each of them did.
        const QString first = window->downloadQueue().entries().first().file;
        EXPECT_TRUE(first.startsWith(saveDir + (c.nameDetection ? QStringLiteral("Clip_0") : QStringLiteral("old"))))
            << first.toStdString();
        for (qsizetype n = 0; c.nameDetection && n < links.size(); ++n) {
            const QString file = window->downloadQueue().entries().at(n).file;
            EXPECT_TRUE(file.startsWith(saveDir + QStringLiteral("Clip_") + QString::number(n))) << file.toStdString();
        }
        shutDown();
        QFile::remove(programDir + QStringLiteral("queue.txt"));
    }
}

// With the queue off the newer link takes the waiting one's place: one
// download at a time, nothing kept.
TEST_F(AutoDownload, WithTheQueueOffALinkFoundWhileOneWaitsTakesItsPlace)
{
    openAuto(false);
    clipboard->copy(kTrackPage);
    clock->advance(500);
    clipboard->copy(kOtherTrackPage);
    clock->advance(500);
    EXPECT_EQ(requested, (Requests{{kOtherTrackPage, oldField()}}));
    EXPECT_EQ(window->downloadQueue().count(), 0);
}

// Many links added at once with name detection on: each entry waits for its
// own title, and the titles are looked up a few at a time, never with a
// thread and a connection for every link together.
TEST_F(AutoDownload, ManyLinksAddedAtOnceAreNamedByLookupsAFewAtATime)
{
    ASSERT_TRUE(server.listening());
    QStringList ids;
    QString text;
    for (int n = 0; n < 10; ++n) {
        ids << kTrackId.left(30) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        text += QStringLiteral("http://rutube.ru/tracks/%1.html?v=").arg(7100 + n) + ids.last() + QLatin1Char('\n');
        server.put(pagePath(ids.last()), trackInfoPage("Clip " + QByteArray::number(n)));
    }
    queueLinks = true;
    openAuto(true);
    // The queue really runs: its requests fail at the page server (no descriptors).
    window->Request_download_hook = madeRequest;
    AppSettings.descriptor_host = server.url({}).mid(QStringLiteral("http://").size());
    const auto pagesAsked = [this] {
        return server.requests().filter(QStringLiteral("/trackinfo/"));
    };
    server.hold();
    window->Add_links_text(text);
    constexpr qsizetype atOnce = 4;  // the window's entry lookups at a time
    ASSERT_TRUE(waitUntil([&] { return pagesAsked().size() == atOnce; }));
    QTest::qWait(300);
    EXPECT_EQ(pagesAsked().size(), atOnce);
    EXPECT_FALSE(window->Download_busy()) << "the first entry waits for its title";
    // The first ones of the queue first.
    QStringList first = pagesAsked();
    first.sort();
    EXPECT_EQ(first, (QStringList{pagePath(ids.at(0)), pagePath(ids.at(1)), pagePath(ids.at(2)), pagePath(ids.at(3))}));

    server.release();
    ASSERT_TRUE(waitUntil([this] {
        return window->downloadQueue().count() == 10 && window->downloadQueue().nextWaiting() == 0 &&
               !window->Download_busy();
    }));
    EXPECT_EQ(pagesAsked().size(), 10);
    for (int n = 0; n < 10; ++n) {
        const QString file = window->downloadQueue().entries().at(n).file;
        EXPECT_TRUE(file.startsWith(saveDir + QStringLiteral("Clip_%1").arg(n))) << file.toStdString();
    }
}
