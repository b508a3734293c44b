// The download engine on its own, without a window or a display: the fake
// service for descriptors, nginx for the media, the real wget; all on 127.0.0.1,
// started and stopped here.
#include "core/messages.h"
#include "core/run_state.h"
#include "download/download_engine.h"
#include "download/process_runner.h"
#include "download/track_descriptor.h"
#include "service_world.h"
#include "settings/app_settings.h"
#include "settings/settings_file.h"
#include "settings/secret_box.h"
#include "qstring_printing.h"
#include "random_bytes.h"
#include "test_environment.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>


namespace {

using namespace Qt::Literals::StringLiterals;

class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString reason = ServiceWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        test_env::unsetProxyVariables();
        ASSERT_TRUE(world.start()) << world.error().toStdString();
        saveDir = test_env::freshDir(u"saved"_s) + u'/';

        AppSettings = TAppSettings{};
        AppSettings.wget_binary = u"wget"_s;
        AppSettings.timeout = 10;
        AppSettings.tries = 1;
        AppSettings.get_name_timeout = 4;
        AppSettings.descriptor_host = world.service().host();
        AppSettings.site_host = world.service().host();
        RunState = {};

        QObject::connect(&engine, &DownloadEngine::message, &engine, [this](Msg id, const QStringList& arguments) {
            QString line = messageText(id, false);
            for (const QString& argument : arguments)
                line = line.arg(argument);
            logged << line;
        });
        QObject::connect(&engine, &DownloadEngine::progress, &engine, [this](const ProgressUpdate& update) {
            if (update.gauge)
                gauges << *update.gauge;
        });
        QObject::connect(&engine, &DownloadEngine::finished, &engine,
                         [this](DownloadOutcome outcome, int code) { ends << std::pair{outcome, code}; });
        QObject::connect(&engine, &DownloadEngine::resolutionEnded, &engine,
                         [this](bool started) { resolutions << started; });
        QObject::connect(&engine, &DownloadEngine::refused, &engine, [this] { ++refusals; });
    }

    void TearDown() override
    {
        engine.stop();
        waitUntil([this] { return engine.state() == DownloadEngine::State::Idle; }, 10000);
        world.stop();
    }

    // A file of `size` bytes at nginx for track `id`; its direct link.
    QString putMedia(const QString& id, qsizetype size, bool slow = false)
    {
        const QByteArray bytes = randomBytes(size, quint32(size));
        world.putHttpMedia(id, bytes);
        media[id] = bytes;
        return world.httpLink(id, slow);
    }

    QByteArray saved(const QString& name) const { return test_env::readFile(saveDir + name); }

    ServiceWorld world;
    DownloadEngine engine;
    QString saveDir;
    QStringList logged;
    QList<int> gauges;
    QList<std::pair<DownloadOutcome, int>> ends;
    QList<bool> resolutions;
    int refusals = 0;
    QMap<QString, QByteArray> media;
};

TEST_F(Engine, ATrackLinkIsResolvedDownloadedAndReportedWithoutAWindow)
{
    EXPECT_EQ(QCoreApplication::instance()->metaObject()->className(), QByteArray("QCoreApplication"));
    const QString id = ServiceWorld::trackId(1);
    world.putDescriptor(id, putMedia(id, 3 * 1024 * 1024));

    engine.resolveDescriptor(descriptorUrl(world.service().host(), id), saveDir + u"clip"_s, QString(), AppSettings);
    EXPECT_EQ(engine.state(), DownloadEngine::State::Resolving);
    ASSERT_TRUE(waitUntil([this] { return !ends.isEmpty(); })) << logged.join(u'\n').toStdString();

    EXPECT_EQ(resolutions, QList<bool>{true});
    EXPECT_EQ(ends, (QList<std::pair<DownloadOutcome, int>>{{DownloadOutcome::Complete, 0}}));
    EXPECT_EQ(logged, (QStringList{u"[HTTP] Checking link..."_s, u"[Filename] "_s + saveDir + u"clip.flv"_s,
                                   u"[*] Downloading, plz wait..."_s, u"[*] Download complete."_s}));
    EXPECT_EQ(saved(u"clip.flv"_s), media[id]);
    // wget's progress reached the gauge, up to the whole file.
    ASSERT_FALSE(gauges.isEmpty());
    EXPECT_EQ(gauges.last(), 100);
    EXPECT_EQ(engine.state(), DownloadEngine::State::Idle);
    EXPECT_EQ(engine.lastOutcome(), DownloadOutcome::Complete);
    EXPECT_FALSE(RunState.http_download_running);
}

// A silent service: Stop ends the wait at once; left alone, the time-out is
// said before the not-found line.
TEST_F(Engine, ASilentServiceIsStoppedAtOnceOrTimesOut)
{
    const QString id = ServiceWorld::trackId(2);
    const QString url = descriptorUrl(world.service().stallHost(), id);

    engine.resolveDescriptor(url, saveDir + u"clip"_s, QString(), AppSettings);
    QTest::qWait(300);
    ASSERT_EQ(engine.state(), DownloadEngine::State::Resolving);
    EXPECT_TRUE(engine.stop());
    EXPECT_EQ(engine.state(), DownloadEngine::State::Idle);
    EXPECT_EQ(logged, QStringList{u"[*] Operation was canceled."_s});
    EXPECT_EQ(resolutions, QList<bool>{false});
    // The abandoned fetch's answer never comes.
    QTest::qWait(1500);
    EXPECT_EQ(resolutions.size(), 1);
    EXPECT_TRUE(ends.isEmpty());

    logged.clear();
    resolutions.clear();
    AppSettings.get_name_timeout = 1;
    engine.resolveDescriptor(url, saveDir + u"clip"_s, QString(), AppSettings);
    ASSERT_TRUE(waitUntil([this] { return !resolutions.isEmpty(); }));
    EXPECT_EQ(logged, (QStringList{u"[Error] The service did not answer within 1 seconds."_s,
                                   u"[Error] File is not found on remote server."_s}));
    EXPECT_EQ(resolutions, QList<bool>{false});
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(engine.state(), DownloadEngine::State::Idle);
    EXPECT_TRUE(ends.isEmpty());
}

TEST_F(Engine, AStoppedDownloadIsReportedCancelledOnce)
{
    const QString id = ServiceWorld::trackId(3);
    ASSERT_EQ(engine.downloadHttp(putMedia(id, 4 * 1024 * 1024, true), saveDir + u"slow"_s, AppSettings), DownloadEngine::ToolStart::Started);
    EXPECT_EQ(engine.state(), DownloadEngine::State::Downloading);
    ASSERT_TRUE(waitUntil([this] { return !gauges.isEmpty(); })) << logged.join(u'\n').toStdString();
    const qint64 pid = engine.runner()->processId();
    ASSERT_GT(pid, 0);

    EXPECT_TRUE(engine.stop());
    EXPECT_EQ(engine.state(), DownloadEngine::State::Stopping);
    ASSERT_TRUE(waitUntil([this] { return !ends.isEmpty(); }));
    QTest::qWait(300);
    EXPECT_EQ(ends, (QList<std::pair<DownloadOutcome, int>>{{DownloadOutcome::Cancelled, ProcessRunner::StoppedExitCode}}));
    EXPECT_EQ(logged.last(), u"[*] Operation was canceled."_s);
    EXPECT_FALSE(QFile::exists(u"/proc/%1"_s.arg(pid))) << "wget is still there";
    EXPECT_EQ(engine.state(), DownloadEngine::State::Idle);
}

// The end of a stopped run is reported after the next run has started: it
// belongs to the stopped run and must neither end nor disturb the next one.
TEST_F(Engine, TheLateEndOfAStoppedRunNeverReachesTheNextOne)
{
    const QString slow = ServiceWorld::trackId(4);
    const QString fast = ServiceWorld::trackId(5);
    const QString slowLink = putMedia(slow, 4 * 1024 * 1024, true);
    const QString fastLink = putMedia(fast, 512 * 1024);
    ASSERT_EQ(engine.downloadHttp(slowLink, saveDir + u"first"_s, AppSettings), DownloadEngine::ToolStart::Started);
    ASSERT_TRUE(waitUntil([this] { return !gauges.isEmpty(); })) << logged.join(u'\n').toStdString();

    EXPECT_TRUE(engine.stop());
    ASSERT_EQ(engine.downloadHttp(fastLink, saveDir + u"second"_s, AppSettings), DownloadEngine::ToolStart::Started);
    ASSERT_TRUE(waitUntil([this] { return !ends.isEmpty(); })) << logged.join(u'\n').toStdString();
    QTest::qWait(500);

    EXPECT_EQ(ends, (QList<std::pair<DownloadOutcome, int>>{{DownloadOutcome::Complete, 0}}));
    EXPECT_EQ(saved(u"second.flv"_s), media[fast]);
    EXPECT_EQ(logged.filter(u"Operation was canceled"_s).size(), 0) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.last(), u"[*] Download complete."_s);
    EXPECT_EQ(engine.state(), DownloadEngine::State::Idle);
}

}  // namespace
