#include "download/subtitle_files.h"

#include "file_size_limit.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(SubtitleFiles, NamedAfterTheVideoTheCodeAndTheServedExtension)
{
    const struct {
        const char* code;
        const char* url;
        const char* name;  // beside "/v/clip.mp4"
    } cases[] = {
        {"ru", "https://s.example/subs/ru.vtt?t=1&e=2", "clip.ru.vtt"},
        {"en", "https://s.example/a.b/EN.SRT#x", "clip.en.srt"},
        {"pt-BR", "http://s.example/x/sub_1.vtt", "clip.pt-BR.vtt"},
        // Nothing of the service's text reaches past the file name, nor hides it.
        {"../../etc", "https://s.example/x.vtt", "clip.etc.vtt"},
        {"r u/\n.x", "https://s.example/x.vtt", "clip.rux.vtt"},
        {"", "https://s.example/x.vtt", "clip.und.vtt"},
        {"..", "https://s.example/x.vtt", "clip.und.vtt"},
        {"ru", "https://s.example/subs/ru", "clip.ru.txt"},
        {"ru", "https://s.example/subs.d/ru", "clip.ru.txt"},
        {"ru", "https://s.example/ru.v%2Ftt", "clip.ru.txt"},
        {"ru", "https://s.example/ru.", "clip.ru.txt"},
        {"ru", "https://s.example/", "clip.ru.txt"},
        {"ru", "https://s.example/ru.averyverylongextension", "clip.ru.averyver"},
        {"averyveryverylongcode", "https://s.example/x.vtt", "clip.averyveryverylon.vtt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(subtitleFilePath(u"/v/clip.mp4"_s, QString::fromUtf8(c.code), QString::fromUtf8(c.url)),
                  u"/v/"_s + QString::fromUtf8(c.name))
            << c.code << " " << c.url;
}

TEST(SubtitleFiles, NeverWrittenOverAnExistingFileUnlessAContinuedRunSavedIt)
{
    const QString dir = test_env::freshDir(u"subtitles"_s) + u'/';
    const QString video = dir + u"clip.mp4"_s;
    FetchedSubtitle subtitle;
    subtitle.caption = {u"ru"_s, u"https://s.example/ru.vtt"_s, {}};
    subtitle.body = "WEBVTT\n\n";

    const SavedSubtitle first = saveSubtitle(video, subtitle, false);
    EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.path, dir + u"clip.ru.vtt"_s);
    EXPECT_EQ(test_env::readFile(first.path), subtitle.body);

    // A second run gets a free name, the first file stays.
    subtitle.body = "WEBVTT\n\nnew";
    const SavedSubtitle second = saveSubtitle(video, subtitle, false);
    EXPECT_EQ(second.path, dir + u"clip.ru (2).vtt"_s);
    EXPECT_EQ(test_env::readFile(second.path), subtitle.body);
    EXPECT_EQ(test_env::readFile(first.path), "WEBVTT\n\n");

    // A download that goes on keeps what its first run saved, writing nothing.
    const SavedSubtitle continued = saveSubtitle(video, subtitle, true);
    EXPECT_EQ(continued.path, first.path);
    EXPECT_EQ(test_env::readFile(first.path), "WEBVTT\n\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);

    // A folder that cannot be written: the error names the file.
    const SavedSubtitle failed = saveSubtitle(dir + u"missing/clip.mp4"_s, subtitle, false);
    EXPECT_TRUE(failed.path.isEmpty());
    EXPECT_TRUE(failed.error.startsWith(dir + u"missing/clip.ru.vtt: "_s)) << failed.error.toStdString();
}

// A write that fails part way (the file size limit, a stand-in for a full
// disk) leaves no file, cut short or whole, and says which file and why.
TEST(SubtitleFiles, AFailedWriteLeavesNoFileAndSaysWhy)
{
    const QString dir = test_env::freshDir(u"subtitles"_s) + u'/';
    FetchedSubtitle subtitle;
    subtitle.caption = {u"en"_s, u"https://s.example/en.srt"_s, {}};
    subtitle.body = QByteArray(4096, 'x');
    SavedSubtitle saved;
    {
        const FileSizeLimit small(100);
        ASSERT_TRUE(small.set());
        saved = saveSubtitle(dir + u"clip.mp4"_s, subtitle, false);
    }
    EXPECT_TRUE(saved.path.isEmpty());
    EXPECT_EQ(saved.error, dir + u"clip.en.srt: File too large"_s);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
