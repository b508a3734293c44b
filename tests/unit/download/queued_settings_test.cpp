#include "download/queued_settings.h"

#include "settings/app_settings.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// What a queued entry keeps is what it runs with; the machine's settings are
// those of the moment it starts.
TEST(QueuedSettings, AnEntryRunsWithWhatItWasQueuedWithAndTheMachinesSettingsOfNow)
{
    TAppSettings then;
    then.video_quality = 360;
    then.save_subtitles = true;
    then.hls_connections = 2;
    then.wget_limit_speed = true;
    then.wget_speed = 300;
    then.timeout = 15;
    then.tries = 4;
    then.proxy_address = u"old.proxy"_s;
    const QueuedSettings queued = queuedSettingsOf(then);

    TAppSettings now;
    now.video_quality = 1080;
    now.hls_connections = 8;
    now.tries = 9;
    now.proxy_address = u"new.proxy"_s;
    now.wget_binary = u"/opt/wget"_s;
    const TAppSettings run = withQueuedSettings(now, queued);
    EXPECT_EQ(run.video_quality, 360);
    EXPECT_TRUE(run.save_subtitles);
    EXPECT_EQ(run.hls_connections, 2);
    EXPECT_TRUE(run.wget_limit_speed);
    EXPECT_EQ(run.wget_speed, 300);
    EXPECT_EQ(run.timeout, 15);
    EXPECT_EQ(run.tries, 4);
    EXPECT_EQ(run.proxy_address, u"new.proxy"_s);
    EXPECT_EQ(run.wget_binary, u"/opt/wget"_s);
    EXPECT_EQ(queuedSettingsOf(run), queued);
}

TEST(QueuedSettings, TextComesBackAsWrittenAndBadValuesAreRefused)
{
    const QueuedSettings queued{65535, true, 16, true, -32768, 255, 0};
    EXPECT_EQ(parseQueuedSettings(formatQueuedSettings(queued)), queued);
    EXPECT_EQ(parseQueuedSettings(QString()), QueuedSettings{});

    const struct {
        const char* text;
        bool read;
    } cases[] = {
        {"quality=65536", false}, {"connections=0", false}, {"connections=17", false}, {"subtitles=2", false},
        {"tries=-1", false},      {"tries=+1", false},      {"speed=32768", false},    {"quality", false},
        {"=1", false},            {"quality=", false},      {"quality=7x", false},     {"later=anything", true},
        {"tries=3  quality=1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseQueuedSettings(QString::fromLatin1(c.text)).has_value(), c.read) << c.text;
}

}  // namespace
