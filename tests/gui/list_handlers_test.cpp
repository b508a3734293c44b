// Lists of videos through the window: the pages read from the fake service on
// 127.0.0.1, the videos added to the queue under their titles, the confirmation
// of a long list, Stop and a silent service while a list is read.
#include "fake_service.h"
#include "qstring_printing.h"
#include "test_environment.h"
#include "wait_until.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

using namespace Qt::Literals::StringLiterals;

// The playlist link pressed in each test.
const QString kPlaylist = u"https://rutube.ru/plst/7/"_s;
// The API path under which the fake service serves the pages. Requests for it go to the API prefix
// plus this path, with "?page=N&format=json".
const QString kPages = u"playlist/custom/7/videos"_s;

// n is written as lowercase hex, zero-padded to 32 digits; for n = 3 that is 31 zeros followed by
// "3".
QString videoId(int n)
{
    return u"%1"_s.arg(n, 32, 16, QLatin1Char('0'));
}
QString videoLink(int n)
{
    return u"https://rutube.ru/video/%1/"_s.arg(videoId(n));
}

// has_next is true, and the "next" key is present, only when a next page URL is given, so leaving
// it out makes the page the last one.
QByteArray page(const QList<std::pair<int, QString>>& videos, const QString& next = {})
{
    QJsonArray results;
    for (const auto& [n, title] : videos)
        results.append(QJsonObject{{u"id"_s, videoId(n)}, {u"video_url"_s, videoLink(n)}, {u"title"_s, title}});
    QJsonObject object{{u"results"_s, results}, {u"has_next"_s, !next.isEmpty()}};
    if (!next.isEmpty())
        object.insert(u"next"_s, next);
    return QJsonDocument(object).toJson();
}

class ListHandlers : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A test is skipped, with the reason reported, when the fake service cannot run here.
        if (const QString reason = FakeService::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        // Proxy variables are removed so that requests to the local fake service go to it
        // directly.
        test_env::unsetProxyVariables();
        ASSERT_TRUE(service.start()) << service.output().toStdString();
        open();
        collectLog();
        // The API prefix is pointed at the fake service, and the timeout of 1 gives the "within 1
        // seconds" message checked in the silent-service test.
        AppSettings.api_prefix = service.apiPrefix();
        AppSettings.get_name_timeout = 1;
    }

    void press(const QString& link) { pressDownload(link, saveDir); }
    bool listDone() const { return !window->Reading_list(); }

    // Found by object name; it is null while no confirmation dialog exists.
    QMessageBox* confirmation() const { return window->findChild<QMessageBox*>(u"dlg_list_confirm"_s); }

    // Each queued entry is given as "link -> file" so a whole queue can be compared with one list.
    QStringList queued() const
    {
        QStringList entries;
        for (const QueueEntry& entry : window->downloadQueue().entries())
            entries << entry.link + u" -> "_s + entry.file;
        return entries;
    }

    FakeService service;
};

TEST_F(ListHandlers, APlaylistOverTwoPagesFillsTheQueueUnderTheVideosTitles)
{
    // Page 1 names page 2 as its next page, so reading the list must fetch both.
    service.putListPage(kPages, 1, page({{1, u"First clip"_s}, {2, u"Second"_s}}, service.listPageUrl(kPages, 2)));
    service.putListPage(kPages, 2, page({{3, QString()}}));
    press(kPlaylist);
    // Busy while the list is read (its end is reported through the event loop).
    EXPECT_TRUE(window->btn_stop->isEnabled());
    ASSERT_TRUE(waitUntil([this] { return listDone(); }));
    // Titles become file names with blanks turned into underscores ("First clip" becomes
    // First_clip.mp4). The video with an empty title is named by its id.
    EXPECT_EQ(queued(), (QStringList{videoLink(1) + u" -> "_s + saveDir + u"First_clip.mp4"_s,
                                     videoLink(2) + u" -> "_s + saveDir + u"Second.mp4"_s,
                                     videoLink(3) + u" -> "_s + saveDir + videoId(3) + u".mp4"_s}));
    EXPECT_TRUE(logged.contains(u"[*] Reading the list "_s + kPlaylist + u"..."_s)) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.contains(u"[*] Videos found in the list: 3"_s)) << logged.join(u'\n').toStdString();
    EXPECT_EQ(confirmation(), nullptr);
    // Both pages were asked for, in turn.
    const QStringList requests = service.requests();
    // Exactly one request for page 2 was made.
    EXPECT_TRUE(requests.filter(u"/api/playlist/custom/7/videos?page=2&format=json"_s).size() == 1) << requests.join(u'\n').toStdString();
}

TEST_F(ListHandlers, MoreThanTwentyVideosAreQueuedOnlyAfterYes)
{
    QList<std::pair<int, QString>> videos;
    // 21 videos, one more than twenty, so the window must ask before queuing.
    for (int n = 1; n <= 21; ++n)
        videos.append({n, u"Clip %1"_s.arg(n)});
    service.putListPage(kPages, 1, page(videos));

    // The first pass answers No and must leave the queue empty; the second answers Yes and must
    // add all 21.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        press(kPlaylist);
        ASSERT_TRUE(waitUntil([this] { return confirmation() && confirmation()->isVisible(); })) << logged.join(u'\n').toStdString();
        EXPECT_EQ(confirmation()->text(), u"Add 21 videos to the queue?"_s);
        EXPECT_EQ(window->downloadQueue().count(), 0) << "nothing before the answer";
        confirmation()->button(answer)->click();
        ASSERT_TRUE(waitUntil([this] { return listDone() && !confirmation(); }));
        EXPECT_EQ(window->downloadQueue().count(), answer == QMessageBox::Yes ? 21 : 0);
    }
    // Entry 20 is the 21st video, which shows that the whole list was queued in order.
    EXPECT_EQ(window->downloadQueue().entries().value(20).file, saveDir + u"Clip_21.mp4"_s);
}

TEST_F(ListHandlers, StopOrASilentServiceEndsTheListWithNothingQueued)
{
    // A service that accepts and never answers.
    AppSettings.api_prefix = u"http://"_s + service.stallHost() + u"/api/"_s;
    press(kPlaylist);
    EXPECT_TRUE(window->btn_stop->isEnabled());
    // Stop ends the read at once: listDone holds with no wait, and the last log line is the
    // cancellation.
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    EXPECT_TRUE(listDone());
    EXPECT_EQ(logged.value(logged.size() - 1), u"[*] Operation was canceled."_s) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(window->btn_download->isEnabled());
    EXPECT_FALSE(window->btn_stop->isEnabled());

    press(kPlaylist);
    // Without Stop, the 1-second timeout ends the read. The last logged line is the not-found
    // error, and nothing is queued.
    ASSERT_TRUE(waitUntil([this] { return listDone(); }, 20000));
    EXPECT_TRUE(logged.contains(u"[Error] The service did not answer within 1 seconds."_s)) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.last(), u"[Error] File is not found on remote server."_s) << logged.join(u'\n').toStdString();
    EXPECT_EQ(window->downloadQueue().count(), 0);
    EXPECT_TRUE(window->btn_download->isEnabled());
    EXPECT_FALSE(window->btn_stop->isEnabled());
}

}  // namespace
