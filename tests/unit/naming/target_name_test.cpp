#include "naming/target_name.h"

#include "qstring_printing.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using Outcome = TargetName::Outcome;

const QString kFolder = u"/home/u/Downloads/"_s;
const QString kVideoId = u"0123456789abcdef0123456789abcdef"_s;
const QString kTrackId = u"0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0"_s;

LinkNameSource video(const QString& id, bool numeric = false)
{
    return {true, id, numeric, QString()};
}

LinkNameSource track(const QString& id)
{
    return {false, QString(), false, id};
}

TEST(TargetName, NamesTheFileFromWhatWasTypedOrTheLinksId)
{
    const struct {
        const char* what;
        QString saveName;
        LinkNameSource link;
        Outcome outcome;
        QString folder;
        QString file;
    } cases[] = {
        {"folder only: the track id", kFolder, track(kTrackId), Outcome::Named, kFolder, kFolder + kTrackId + u".flv"_s},
        {"folder only: the video id as MP4", kFolder, video(kVideoId), Outcome::Named, kFolder,
         kFolder + kVideoId + u".mp4"_s},
        {"a typed name keeps the kind's extension", kFolder + u"clip"_s, track(kTrackId), Outcome::Named, kFolder,
         kFolder + u"clip.flv"_s},
        {"a typed .flv of a video becomes .mp4", kFolder + u"film.flv"_s, video(kVideoId), Outcome::Named, kFolder,
         kFolder + u"film.mp4"_s},
        {"a bare name goes to the default folder", u"clip"_s, track(kTrackId), Outcome::Named, kFolder,
         kFolder + u"clip.flv"_s},
        {"a relative folder is below the default one", u"sub/clip"_s, track(kTrackId), Outcome::Named,
         kFolder + u"sub/"_s, kFolder + u"sub/clip.flv"_s},
        {"characters no file name may hold are replaced", kFolder + u"a:b"_s, track(kTrackId), Outcome::Named,
         kFolder, kFolder + u"a_b.flv"_s},
        {"a numeric embed id waits for the service's answer", kFolder, video(u"12345"_s, true), Outcome::AfterAnswer,
         kFolder, QString()},
        {"a numeric embed id with a typed name is named now", kFolder + u"mine"_s, video(u"12345"_s, true),
         Outcome::Named, kFolder, kFolder + u"mine.mp4"_s},
        {"a video link without an id falls back to the track id", kFolder, video(QString()), Outcome::NoIdInLink,
         kFolder, QString()},
        {"no id at all", kFolder, track(QString()), Outcome::NoIdInLink, kFolder, QString()},
        {"a typed name of the extension alone", kFolder + u".flv"_s, track(kTrackId), Outcome::BadTypedName, kFolder,
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TargetName target = chooseTargetName(c.saveName, kFolder, c.link);
        EXPECT_EQ(target.outcome, c.outcome);
        EXPECT_EQ(target.folder, c.folder);
        EXPECT_EQ(target.file, c.file);
    }
}

TEST(TargetName, Mp4OutputIsAlwaysMp4NeverFlvMp4)
{
    EXPECT_EQ(mp4OutputFile(u"/d/abc"_s), u"/d/abc.mp4"_s);
    EXPECT_EQ(mp4OutputFile(u"/d/Title.flv"_s), u"/d/Title.mp4"_s);
    EXPECT_EQ(mp4OutputFile(u"/d/Title.mp4"_s), u"/d/Title.mp4"_s);
    EXPECT_EQ(mp4OutputFile(u"/d/Title_mp4"_s), u"/d/Title_mp4.mp4"_s);
    EXPECT_EQ(mp4OutputFile(u"/d/Title.avi"_s), u"/d/Title.avi.mp4"_s);
}

}  // namespace
