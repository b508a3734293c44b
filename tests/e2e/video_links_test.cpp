// The video link forms whose id is not the video's own (a numeric embed id),
// and the subtitles the service lists, end to end: the JSON API played by the
// fake service, an HLS stream made with ffmpeg here served by nginx, the
// window's Download button and title lookup, and `kovinta --download`. All on
// 127.0.0.1, started and stopped here.
#include "hls_world.h"
#include "headless_fixture.h"
#include "local_peers.h"
#include "desktop_fixture.h"
#include "test_environment.h"
#include "wait_until.h"

#include "download/download_queue.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>


namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSeconds = HlsWorld::kSeconds;
const QString kComplete = u"[*] Download complete."_s;
const QString kNotFound = u"[Error] File is not found on remote server."_s;
// The video's own id, as the service names it for the numeric embed links.
const QString kVideoId = u"9f8e7d6c5b4a39281706f5e4d3c2b1a0"_s;
const QByteArray kRussianVtt = "WEBVTT\n\n00:00.000 --> 00:02.000\nПривет\n";
const QByteArray kEnglishSrt = "1\r\n00:00:00,000 --> 00:00:02,000\r\nHello\r\n";

// The HLS world with subtitles to fetch and numeric embed links.
class VideoWorld : public HlsWorld {
public:
    bool start()
    {
        if (!HlsWorld::start())
            return false;
        // Two subtitle files (one from nginx, one from the service), and a third
        // caption whose file is missing (404).
        test_env::writeFile(nginx.www() + u"/subs/ru.vtt"_s, kRussianVtt);
        service.putFile(u"subs/en.srt"_s, kEnglishSrt);
        return true;
    }

    // A stream-options answer: the playlist, `effective` as effective_video
    // (left out when empty), and the captions.
    QByteArray options(const QJsonValue& effective, bool withCaptions) const
    {
        QJsonObject answer = QJsonDocument::fromJson(FakeService::videoOptionsText(playlist())).object();
        if (!effective.isNull())
            answer.insert(u"effective_video"_s, effective);
        if (withCaptions) {
            const auto caption = [](const QString& code, const QString& file) {
                return QJsonObject{{u"code"_s, code}, {u"file"_s, file}, {u"langTitle"_s, code}};
            };
            answer.insert(u"captions"_s,
                          QJsonArray{caption(u"ru"_s, nginx.url(u"subs/ru.vtt?t=1"_s)),
                                     caption(u"en"_s, service.url(u"subs/en.srt"_s)),
                                     caption(u"de"_s, service.url(u"subs/missing.vtt"_s))});
        }
        return QJsonDocument(answer).toJson();
    }

    // The video's information, under its own id only.
    void putVideo(const QString& numericId, const QJsonValue& effective, bool withCaptions) const
    {
        service.putVideoOptions(numericId, options(effective, withCaptions));
        service.putFile(u"api/video/"_s + kVideoId + u".json"_s,
                        QJsonDocument(QJsonObject{{u"title"_s, u"Numeric clip"_s}, {u"duration"_s, kSeconds}})
                            .toJson());
    }

    QString embedLink(const QString& numericId) const
    {
        return service.url(u"play/embed/"_s + numericId + u"?t=3"_s);
    }
};

class VideoLinks : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (const QString reason = VideoWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        test_env::unsetProxyVariables();
        ASSERT_TRUE(world.start()) << world.service.output().toStdString();
        test_env::writeFile(programDir + u"regexp.txt"_s, world.patternFile());
        writeIni(world.settings("save subtitles=1\n"));
        queueLinks = true;  // the Download button's requests go through the queue
        ASSERT_TRUE(openExposed());
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        world.stop();
    }

    void press(const QString& link, const QString& saveName)
    {
        pressDownload(link, saveName);
        ASSERT_TRUE(waitUntil([this] { return idle(); }, 120000)) << log().toStdString();
    }

    VideoWorld world;
};

// A numeric embed link without a name is saved under the video's own id; a
// file of that name is kept and the new one gets a free name; the subtitles
// go beside it, byte for byte, and a missing one fails only itself.
TEST_F(VideoLinks, ANumericEmbedLinkIsSavedUnderTheVideosIdWithItsSubtitles)
{
    world.putVideo(u"6722881"_s, kVideoId, true);
    test_env::writeFile(saveDir + kVideoId + u".mp4"_s, "an earlier file");
    press(world.embedLink(u"6722881"_s), saveDir);

    const QString video = saveDir + kVideoId + u" (2).mp4"_s;
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_TRUE(logged.contains(u"[Filename] "_s + video)) << log().toStdString();
    EXPECT_EQ(test_env::readFile(saveDir + kVideoId + u".mp4"_s), "an earlier file");
    EXPECT_NEAR(peers::probeDuration(video), kSeconds, 0.5);
    // The queue entry the Download button made records the file once settled.
    ASSERT_FALSE(window->downloadQueue().entries().isEmpty());
    EXPECT_EQ(window->downloadQueue().entries().last().file, video);
    EXPECT_EQ(window->downloadQueue().entries().last().state, QueueState::Done);

    const QString base = video.chopped(4);
    EXPECT_EQ(test_env::readFile(base + u".ru.vtt"_s), kRussianVtt);
    EXPECT_EQ(test_env::readFile(base + u".en.srt"_s), kEnglishSrt);
    EXPECT_FALSE(QFileInfo::exists(base + u".de.vtt"_s));
    EXPECT_TRUE(logged.contains(u"[*] Subtitles (ru) saved: "_s + base + u".ru.vtt"_s)) << log().toStdString();
    EXPECT_TRUE(logged.contains(u"[Warning] Subtitles (de) were not saved: "_s +
                                world.service.url(u"subs/missing.vtt"_s) + u": HTTP 404"_s))
        << log().toStdString();

    // The options were asked for the numeric id, the information for the
    // video's own id, both with the link's query.
    const QStringList requests = world.service.requests();
    EXPECT_TRUE(requests.contains(u"GET /api/play/options/6722881/?format=json&no_404=true&t=3 Kovinta-test"_s))
        << requests.join(u'\n').toStdString();
    EXPECT_TRUE(requests.contains(u"GET /api/video/%1/?format=json&t=3 Kovinta-test"_s.arg(kVideoId)))
        << requests.join(u'\n').toStdString();
}

// An answer that names no video id of its own leaves a numeric link without a
// file: not found, the window idle, nothing written.
TEST_F(VideoLinks, ANumericLinkWithoutAValidVideoIdIsNotFound)
{
    const struct {
        const char* what;
        QJsonValue effective;
    } cases[] = {
        {"absent", QJsonValue()},
        {"too short", u"9f8e7d6c5b4a39281706f5e4d3c2b1a"_s},
        {"a path", u"../../etc/passwd"_s},
        {"a number", 6722881},
    };
    int n = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QString::number(++n);
        world.putVideo(id, c.effective, false);
        press(world.embedLink(id), saveDir);
        EXPECT_EQ(logged, (QStringList{u"[HLS] Checking link..."_s, kNotFound}));
        EXPECT_TRUE(window->btn_download->isEnabled());
        EXPECT_FALSE(RunState.http_download_running);
    }
    EXPECT_TRUE(QDir(saveDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// "get name" for a numeric link: the options name the video, its information
// the title; the download keeps that name. Subtitles off: none saved. A
// 32-character link whose options name another video takes that one's title.
TEST_F(VideoLinks, TheTitleLookupAsksForTheVideoTheOptionsName)
{
    AppSettings.save_subtitles = false;
    world.putVideo(u"555"_s, kVideoId, true);
    window->edt_ads->setText(world.embedLink(u"555"_s));
    window->edt_savename->setEditText(saveDir);
    QTest::mouseClick(window->lbl_get_name, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window->edt_savename->currentText() != saveDir; }, 30000));
    EXPECT_EQ(window->edt_savename->currentText(), saveDir + u"Numeric_clip"_s);

    press(world.embedLink(u"555"_s), window->edt_savename->currentText());
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + u"Numeric_clip.mp4"_s), kSeconds, 0.5);
    EXPECT_EQ(QDir(saveDir).entryList(QDir::Files), QStringList{u"Numeric_clip.mp4"_s});

    const QString other = u"0123456789abcdef0123456789abcdef"_s;  // no information of its own
    world.service.putVideoOptions(other, world.options(kVideoId, false));
    const QString otherDir = test_env::freshDir(u"other"_s) + u'/';
    window->edt_ads->setText(world.service.url(u"video/"_s + other + u'/'));
    window->edt_savename->setEditText(otherDir);
    QTest::mouseClick(window->lbl_get_name, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window->edt_savename->currentText() != otherDir; }, 30000))
        << log().toStdString();
    EXPECT_EQ(window->edt_savename->currentText(), otherDir + u"Numeric_clip"_s);
}

// `kovinta --download` with a numeric link: the file under the video's id and
// its subtitles.
class VideoLinksHeadless : public HeadlessTest {};

TEST_F(VideoLinksHeadless, SavesUnderTheVideosIdWithItsSubtitles)
{
    if (const QString reason = VideoWorld::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    VideoWorld world;
    ASSERT_TRUE(world.start());
    makeHome(u"video-links-headless"_s);
    writeIni(world.settings("save subtitles=1\n"));
    writePatterns(world.patternFile());
    world.putVideo(u"6722881"_s, kVideoId, true);

    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.embedLink(u"6722881"_s), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForFinished(120000));
    const QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
    EXPECT_EQ(kovinta.exitCode(), 0) << out.toStdString() << kovinta.readAllStandardError().toStdString();
    EXPECT_TRUE(out.endsWith(kComplete + u'\n')) << out.toStdString();
    EXPECT_NEAR(peers::probeDuration(saveDir + kVideoId + u".mp4"_s), kSeconds, 0.5);
    EXPECT_EQ(test_env::readFile(saveDir + kVideoId + u".ru.vtt"_s), kRussianVtt);
    EXPECT_EQ(test_env::readFile(saveDir + kVideoId + u".en.srt"_s), kEnglishSrt);
    EXPECT_TRUE(out.contains(u"[Warning] Subtitles (de) were not saved: "_s)) << out.toStdString();
    world.stop();
}

}  // namespace
