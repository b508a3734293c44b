// The title lookup's page rules and the auto-download wait with its hand-over.
#include "naming/title_lookup.h"

#include <gtest/gtest.h>

namespace {

const QString kLinkA = QStringLiteral("http://rutube.ru/tracks/1.html?v=0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0");
const QString kLinkB = QStringLiteral("http://rutube.ru/tracks/2.html?v=1ac5d4e3f2a1b0c9d8e7f6a5b4c3d2e1");

}  // namespace

TEST(TitleLookupRules, TheTitleIsTheWholeCdataOfTheTitleElement)
{
    const struct {
        QByteArray page;
        QString title;
    } cases[] = {
        {"<title><![CDATA[Two words]]></title>", QStringLiteral("Two words")},
        {"<TiTlE><![CDATA[Case]]></tItLe>", QStringLiteral("Case")},
        {"<title><![CDATA[line\r\nbreak]]></title>", QStringLiteral("line\r\nbreak")},
        {"<title>Plain</title>", {}},
        {"<title> <![CDATA[space before]]></title>", {}},
        {"<title><![CDATA[]]></title>", {}},
        {"<title><![CDATA[cut off", {}},
        // Greedy: two titles give the text from the first section's start to the last one's end.
        {"<title><![CDATA[a]]></title><title><![CDATA[b]]></title>", QStringLiteral("a]]></title><title><![CDATA[b")},
        {"<title><![CDATA[\xd0\x81\xd0\xbb\xd0\xba\xd0\xb0]]></title>", QStringLiteral("Ёлка")},
        {"<html><TITLE><![cdata[x]]></Title> ]]></title>", QStringLiteral("x]]></Title> ")},
        {"]]></title><title><![CDATA[before]]>", {}},
        {"<title><![CDATA[<title><![CDATA[inner]]></title>", QStringLiteral("<title><![CDATA[inner")},
        // The closer must follow the first opener; a later opener inside the
        // text is part of the title.
        {"]]></title><title><![CDATA[x", {}},
        {"<title><![CDATA[<TITLE><![CDATA[]]></TITLE>", QStringLiteral("<TITLE><![CDATA[")},
        {"<title><![CDATA[a]]></title><title><![CDATA[", QStringLiteral("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        EXPECT_EQ(pageTitle(c.page), c.title);
    }
}

// Today's video links: the "title" of the API's video information.
TEST(TitleLookupRules, TheVideoInformationsTitle)
{
    EXPECT_EQ(videoInfoTitle(R"({"id":"x","title":"Title </title> \u041a","duration":5})"),
              QStringLiteral("Title </title> \u041a"));
    EXPECT_EQ(videoInfoTitle(R"({"detail":"Not found."})"), QString());
    EXPECT_EQ(videoInfoTitle("<title><![CDATA[not json]]></title>"), QString());
    EXPECT_EQ(videoInfoTitle(R"(["title"])"), QString());
}

TEST(TitleLookupRules, APageThatOpensTheTitleManyTimesAndNeverClosesIt)
{
    // 256 KiB of openings: no title, and no rescanning from every one of them
    // (a timing of this is in bench/, this checks the answer).
    QByteArray page;
    while (page.size() < kTitlePageLimit)
        page += "<title><![CDATA[";
    EXPECT_EQ(pageTitle(page), QString());
    EXPECT_EQ(pageTitle(page + "]]></title>"), QString::fromUtf8(page.mid(16)));
}

TEST(TitleLookupRules, ReadingStopsOnceTheTitleElementEnded)
{
    EXPECT_FALSE(titleElementArrived("<title><![CDATA[half"));
    EXPECT_FALSE(titleElementArrived("<title><![CDATA[half]]></tit"));
    EXPECT_TRUE(titleElementArrived("<title><![CDATA[whole]]></title>"));
    EXPECT_TRUE(titleElementArrived("<TITLE>x</TITLE>"));
    EXPECT_EQ(kTitlePageLimit, 262144);
}

TEST(TitleLookupRules, TheAddressAndTheTimeOut)
{
    EXPECT_EQ(trackInfoUrl(QStringLiteral("http://127.0.0.1:8080/trackinfo/"), QStringLiteral("abc")),
              QStringLiteral("http://127.0.0.1:8080/trackinfo/abc.html"));
    for (int seconds = 0; seconds <= 255; ++seconds) {
        const int expected = seconds >= 2 && seconds <= 9 ? seconds : 4;
        EXPECT_EQ(titleLookupTimeout(static_cast<std::uint8_t>(seconds)), expected) << seconds;
    }
}

TEST(TitleLookupRules, TheNameIsTrimmedMadeSafeAndPlacedInTheFieldsFolder)
{
    EXPECT_EQ(titleSavePath(QStringLiteral("  \tTwo words: part 1?\r\n"), QStringLiteral("/home/u/Videos/old.flv")),
              QStringLiteral("/home/u/Videos/Two_words_part_1_"));
    EXPECT_EQ(titleSavePath(QStringLiteral("Name"), QStringLiteral("/home/u/Videos/")),
              QStringLiteral("/home/u/Videos/Name"));
    EXPECT_EQ(titleSavePath(QStringLiteral("Name"), QString()), QStringLiteral("Name"));
    EXPECT_EQ(titleSavePath(QStringLiteral("../../etc/passwd"), QStringLiteral("/home/u/")),
              QStringLiteral("/home/u/_etc_passwd"));
    EXPECT_TRUE(titleSavePath(QStringLiteral(" \t "), QStringLiteral("/home/u/")).isEmpty());
}

TEST(AutoNameWaitTest, WithoutALookupTheFirstTickDownloadsWithTheField)
{
    AutoNameWait wait;
    wait.arm();
    const auto result = wait.tick(4, false, kLinkA);
    EXPECT_EQ(result.step, AutoNameWait::Step::Download);
    EXPECT_FALSE(result.saveName.has_value());
    EXPECT_FALSE(wait.armed());
    EXPECT_EQ(wait.ticks(), 0);
}

TEST(AutoNameWaitTest, TheLookupIsAwaitedUpToTheLimitThenNothingStarts)
{
    for (const int limit : {0, 1, 4, 9}) {
        SCOPED_TRACE(limit);
        AutoNameWait wait;
        wait.arm();
        for (int tick = 1; tick <= limit; ++tick) {
            EXPECT_EQ(wait.tick(limit, true, kLinkA).step, AutoNameWait::Step::Wait) << tick;
            EXPECT_EQ(wait.ticks(), tick);
        }
        EXPECT_EQ(wait.tick(limit, true, kLinkA).step, AutoNameWait::Step::GiveUp);
        EXPECT_FALSE(wait.armed());
        EXPECT_EQ(wait.ticks(), 0);
    }
}

TEST(AutoNameWaitTest, ThePendingNameBelongsToItsLinkAndItsWaitingPeriod)
{
    AutoNameWait wait;
    // No waiting period: dropped.
    EXPECT_FALSE(wait.Put_pending_name(kLinkA, QStringLiteral("a-name"), kLinkA));

    wait.arm();
    EXPECT_EQ(wait.tick(4, true, kLinkA).step, AutoNameWait::Step::Wait);
    // For a link no longer in the field: dropped.
    EXPECT_FALSE(wait.Put_pending_name(kLinkA, QStringLiteral("a-name"), kLinkB));
    EXPECT_EQ(wait.tick(4, true, kLinkB).step, AutoNameWait::Step::Wait);

    EXPECT_TRUE(wait.Put_pending_name(kLinkB, QStringLiteral("b-name"), kLinkB));
    const auto result = wait.tick(4, false, kLinkB);
    EXPECT_EQ(result.step, AutoNameWait::Step::Download);
    EXPECT_EQ(result.saveName, QStringLiteral("b-name"));
    EXPECT_FALSE(wait.armed());

    // Taken once; a name whose link went away between its arrival and the tick is not used.
    wait.arm();
    EXPECT_TRUE(wait.Put_pending_name(kLinkA, QStringLiteral("a-name"), kLinkA));
    EXPECT_FALSE(wait.Take_pending_name(kLinkB).has_value());
    EXPECT_FALSE(wait.Take_pending_name(kLinkA).has_value()) << "the slot was emptied";

    // A period that ended takes its name with it.
    EXPECT_TRUE(wait.Put_pending_name(kLinkA, QStringLiteral("a-name"), kLinkA));
    wait.disarm();
    wait.arm();
    const auto next = wait.tick(4, false, kLinkA);
    EXPECT_EQ(next.step, AutoNameWait::Step::Download);
    EXPECT_FALSE(next.saveName.has_value());
}
