// Lists of videos end to end, as `kovinta --download LIST`: the list's pages
// and the videos' JSON API played by the fake service, an HLS stream made with
// ffmpeg and served by nginx, every video saved by the real program in turn.
// All on 127.0.0.1, started and stopped here.
#include "fake_service.h"
#include "headless_fixture.h"
#include "local_peers.h"
#include "qstring_printing.h"
#include "test_environment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSeconds = 2;
const QString kPages = u"playlist/custom/7/videos"_s;

QString videoId(int n)
{
    return u"abcdef0123456789"_s + QString::number(n).rightJustified(16, u'0');
}

class ListHeadless : public HeadlessTest {
protected:
    void SetUp() override
    {
        for (const QString& reason :
             {FakeService::missingReason(), peers::Nginx::missingReason(), peers::ffmpegMissingReason()})
            if (!reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(service.start()) << service.output().toStdString();
        ASSERT_TRUE(nginx.start(dir, 64 * 1024));
        ASSERT_TRUE(peers::makeHls(nginx.www() + u"/hls"_s, kSeconds));
        makeHome(u"list-headless"_s);
        writeIni("[Service]\napi prefix=" + service.apiPrefix().toUtf8() +
                 "\n[Main]\ntimeout=20\n[Other]\nget name timeout=10\n");
        // Video and list links on the fake service's host.
        const QByteArray host = "^\\s*https?://127\\.0\\.0\\.1:" + QByteArray::number(service.port());
        writePatterns("exp_rutube_video " + host + "/video/([0-9a-z]{32})/\\s*$\n"
                      "exp_rutube_list " + host + "/plst/\\d+/?\\s*$\n");
    }
    void TearDown() override
    {
        nginx.stop();
        service.stop();
    }

    // A page of the videos (number, title), pointing at `next` when given;
    // each video is put on the service too.
    QByteArray page(const QList<std::pair<int, QString>>& videos, const QString& next = {}) const
    {
        QJsonArray results;
        for (const auto& [n, title] : videos) {
            service.putVideo(videoId(n), nginx.url(u"hls/master.m3u8"_s), title, kSeconds);
            results.append(QJsonObject{{u"id"_s, videoId(n)},
                                       {u"video_url"_s, service.url(u"video/%1/"_s.arg(videoId(n)))},
                                       {u"title"_s, title}});
        }
        QJsonObject object{{u"results"_s, results}, {u"has_next"_s, !next.isEmpty()}};
        if (!next.isEmpty())
            object.insert(u"next"_s, next);
        return QJsonDocument(object).toJson();
    }

    struct Run {
        int exitCode = -1;
        QStringList out;
    };
    Run download() const
    {
        QProcess kovinta;
        start(kovinta, {u"--download"_s, service.url(u"plst/7/"_s), u"--save"_s, saveDir});
        EXPECT_TRUE(kovinta.waitForFinished(180000));
        Run run{kovinta.exitCode(), QString::fromUtf8(kovinta.readAllStandardOutput()).trimmed().split(u'\n')};
        return run;
    }
    QStringList savedFiles() const { return QDir(saveDir).entryList(QDir::Files, QDir::Name); }

    peers::PeerDir dir;
    FakeService service;
    peers::Nginx nginx;
};

// The service names the next page absolutely, on its own host (here a port
// where nothing listens): it is asked of the api prefix all the same.
TEST_F(ListHeadless, APlaylistOverTwoPagesGivesAFileForEachVideo)
{
    service.putListPage(kPages, 1,
                        page({{1, u"First clip"_s}, {2, u"Second"_s}},
                             u"http://127.0.0.1:9/api/playlist/custom/7/videos?page=2&format=json"_s));
    service.putListPage(kPages, 2, page({{3, QString()}}));
    const Run run = download();
    const std::string out = run.out.join(u'\n').toStdString();
    EXPECT_EQ(run.exitCode, 0) << out;
    EXPECT_TRUE(run.out.contains(u"[*] Videos found in the list: 3"_s)) << out;
    EXPECT_EQ(run.out.count(u"[*] Download complete."_s), 3) << out;
    EXPECT_EQ(savedFiles(), (QStringList{u"First_clip.mp4"_s, u"Second.mp4"_s, videoId(3) + u".mp4"_s})) << out;
    for (const QString& file : savedFiles())
        EXPECT_NEAR(peers::probeDuration(saveDir + file), kSeconds, 0.5) << file.toStdString();
}

TEST_F(ListHeadless, ABrokenSecondPageSavesWhatWasFoundAndFails)
{
    service.putListPage(kPages, 1, page({{4, u"Kept"_s}}, service.listPageUrl(kPages, 2)));
    service.putListPage(kPages, 2, "<html><body>502 Bad Gateway</body></html>");
    Run run = download();
    std::string out = run.out.join(u'\n').toStdString();
    // What was found is saved, and the run still fails: the list is not whole.
    EXPECT_EQ(run.exitCode, 1) << out;
    EXPECT_EQ(run.out.last(), u"[*] Download complete."_s) << out;
    EXPECT_TRUE(run.out.contains(u"[Error] A page of the list could not be read (%1); the list ends with the videos "
                                 u"found before it."_s.arg(service.listPageUrl(kPages, 2))))
        << out;
    EXPECT_TRUE(run.out.contains(u"[*] Videos found in the list: 1"_s)) << out;
    EXPECT_EQ(savedFiles(), QStringList{u"Kept.mp4"_s}) << out;

    // A list that gives no video: the not-found line and status 1.
    service.putListPage(kPages, 1, page({}));
    run = download();
    out = run.out.join(u'\n').toStdString();
    EXPECT_EQ(run.exitCode, 1) << out;
    EXPECT_EQ(run.out.last(), u"[Error] File is not found on remote server."_s) << out;
}

// Entries the service says it will not give (paid, not out yet) are skipped,
// each with a line, and counted; the others are saved.
TEST_F(ListHeadless, VideosTheServiceWillNotGiveAreSkippedWithTheirReason)
{
    QJsonDocument document = QJsonDocument::fromJson(page({{6, u"Free"_s}, {7, u"Paid one"_s}, {8, u"Premiere"_s}}));
    QJsonObject object = document.object();
    QJsonArray results = object.value(u"results"_s).toArray();
    QJsonObject paid = results[1].toObject();
    paid.insert(u"is_paid"_s, true);
    results[1] = paid;
    QJsonObject premiere = results[2].toObject();
    premiere.insert(u"future_publication"_s, u"2099-03-08T09:00:00"_s);
    results[2] = premiere;
    object.insert(u"results"_s, results);
    service.putListPage(kPages, 1, QJsonDocument(object).toJson());

    const Run run = download();
    const std::string out = run.out.join(u'\n').toStdString();
    EXPECT_EQ(run.exitCode, 0) << out;
    EXPECT_TRUE(run.out.contains(u"[Warning] Skipped Paid one: The video is paid."_s)) << out;
    EXPECT_TRUE(run.out.contains(
        u"[Warning] Skipped Premiere: The video is not published yet; it comes out on 2099-03-08 09:00 UTC."_s))
        << out;
    EXPECT_TRUE(run.out.contains(u"[*] Videos skipped in the list: 2"_s)) << out;
    EXPECT_TRUE(run.out.contains(u"[*] Videos found in the list: 1"_s)) << out;
    EXPECT_EQ(savedFiles(), QStringList{u"Free.mp4"_s}) << out;
    EXPECT_EQ(run.out.count(u"[*] Download complete."_s), 1) << out;
}

// Pages that repeat one video under ever new addresses: the list ends at the
// first page that brings nothing new, and the run goes on with what it found.
TEST_F(ListHeadless, PagesThatBringNoNewVideoEndTheList)
{
    for (int n = 1; n <= 6; ++n)
        service.putListPage(kPages, n, page({{5, u"Same"_s}}, service.listPageUrl(kPages, n + 1)));
    const Run run = download();
    const std::string out = run.out.join(u'\n').toStdString();
    EXPECT_EQ(run.exitCode, 0) << out;
    EXPECT_TRUE(run.out.contains(u"[Error] A page of the list (%1) gave no new videos; the list ends with the videos "
                                 u"found before it."_s.arg(service.listPageUrl(kPages, 2))))
        << out;
    EXPECT_TRUE(run.out.contains(u"[*] Videos found in the list: 1"_s)) << out;
    EXPECT_EQ(savedFiles(), QStringList{u"Same.mp4"_s}) << out;
}

}  // namespace
