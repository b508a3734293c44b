// `kovinta --download` as a process without a display: the fake service for the
// descriptors, nginx for the media, the real wget and rtmpdump; all on 127.0.0.1
// and started and stopped here.
#include "headless_fixture.h"
#include "kovinta_process.h"
#include "qstring_printing.h"
#include "random_bytes.h"
#include "service_world.h"
#include "test_environment.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// The processes `pid` has started.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray text = test_env::readFile(tasks + u'/' + task + u"/children"_s);
        for (const QByteArray& child : text.split(' '))
            if (!child.trimmed().isEmpty())
                children << child.trimmed().toLongLong();
    }
    return children;
}

// True while some process of this machine holds an open connection to
// 127.0.0.1:`port` (the fake service's silent port: only the program under test
// connects there).
bool connectedTo(int port)
{
    const QByteArray remote = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : test_env::readFile(u"/proc/net/tcp"_s).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(2) == remote && fields.at(3) == "01")
            return true;
    }
    return false;
}

struct Outcome {
    int code = -1;
    QStringList out;  // standard output, one entry a line
    QString err;
};

class HeadlessDownload : public HeadlessTest {
protected:
    void SetUp() override
    {
        if (const QString reason = ServiceWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(world.start()) << world.error().toStdString();
        makeHome(u"headless"_s);
        writeSettings({});
        writePatterns(world.patternFile());
    }

    void TearDown() override { world.stop(); }

    // The settings with `more` in their [Main] section.
    void writeSettings(const QByteArray& more) const
    {
        writeIni(world.serviceSection() + "[Main]\ntries=1\ntimeout=20\n" + more +
                 "[Other]\nuser agent=Kovinta-test\nget name timeout=2\n"
                 "[Rtmp]\nrtmpdump flashver=LNX 10,1,102,64\n");
    }
    static Outcome finish(QProcess& kovinta)
    {
        Outcome run;
        EXPECT_TRUE(kovinta.waitForFinished(120000));
        EXPECT_EQ(kovinta.exitStatus(), QProcess::NormalExit);
        run.code = kovinta.exitCode();
        QString out = QString::fromUtf8(kovinta.readAllStandardOutput());
        if (out.endsWith(u'\n'))
            out.chop(1);
        run.out = out.isEmpty() ? QStringList() : out.split(u'\n');
        run.err = QString::fromUtf8(kovinta.readAllStandardError());
        return run;
    }
    Outcome run(const QStringList& arguments) const
    {
        QProcess kovinta;
        start(kovinta, arguments);
        return finish(kovinta);
    }

    ServiceWorld world;
};

TEST_F(HeadlessDownload, EachLinkKindEndsInItsFileAndExitStatus0)
{
    const QByteArray pageMedia = randomBytes(500 * 1024, 11);
    const QByteArray directMedia = randomBytes(200 * 1024, 12);
    const QString page = ServiceWorld::trackId(11);
    const QString descriptor = ServiceWorld::trackId(12);
    const QString direct = ServiceWorld::trackId(13);
    const QString stream = ServiceWorld::trackId(14);
    world.putHttpMedia(page, pageMedia);
    world.putDescriptor(page, world.httpLink(page));
    ASSERT_TRUE(world.putRtmpMedia(descriptor));
    world.putDescriptor(descriptor, world.rtmpLink(descriptor));
    world.putHttpMedia(direct, directMedia);
    ASSERT_TRUE(world.putRtmpMedia(stream));

    const QString downloading = u"[*] Downloading, plz wait..."_s;
    const QString complete = u"[*] Download complete."_s;
    const struct {
        const char* what;
        QString link;
        QString save;  // the --save value
        QString file;
        QStringList lines;
    } cases[] = {
        {"track page link", world.trackPageLink(page), saveDir, saveDir + page + u".flv"_s,
         {u"[HTTP] Checking link..."_s, u"[Filename] "_s + saveDir + page + u".flv"_s, downloading, complete}},
        {"descriptor link", world.descriptorLink(descriptor), saveDir, saveDir + descriptor + u".flv"_s,
         {u"[RTMP] Checking link..."_s, u"[Filename] "_s + saveDir + descriptor + u".flv"_s,
          u"[RTMP]: "_s + world.rtmpLink(descriptor), downloading, complete}},
        // --save as the save field takes it: a name is made safe.
        {"direct HTTP link", world.httpLink(direct), saveDir + u"a \"clip\""_s, saveDir + u"a_clip_.flv"_s,
         {u"[Filename] "_s + saveDir + u"a_clip_.flv"_s, downloading, complete}},
        {"direct RTMP link", world.rtmpLink(stream), saveDir, saveDir + stream + u".flv"_s,
         {u"[Filename] "_s + saveDir + stream + u".flv"_s, u"[RTMP]: "_s + world.rtmpLink(stream), downloading,
          complete}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome result = run({u"--download"_s, c.link, u"--save"_s, c.save});
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, c.lines) << result.err.toStdString();
        EXPECT_TRUE(QFile::exists(c.file));
    }
    EXPECT_TRUE(test_env::readFile(saveDir + page + u".flv"_s) == pageMedia);
    EXPECT_TRUE(test_env::readFile(saveDir + u"a_clip_.flv"_s) == directMedia);
    EXPECT_GT(peers::probeDuration(saveDir + descriptor + u".flv"_s), 4.0);
    EXPECT_GT(peers::probeDuration(saveDir + stream + u".flv"_s), 4.0);

    // The window's settings file: the folder is remembered, and without --save
    // the next download goes there.
    const QByteArray ini = test_env::readFile(settingsFolder() + u"kovinta.ini"_s);
    EXPECT_TRUE(ini.contains(QByteArray("[save]\n0=" + saveDir.toUtf8()))) << ini.toStdString();
    QFile::remove(saveDir + direct + u".flv"_s);
    const Outcome again = run({u"--download"_s, world.httpLink(direct)});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + direct + u".flv"_s) == directMedia);
}

// Several links are downloaded one after another, each tried whatever came
// before; the status is 0 only when all completed.
TEST_F(HeadlessDownload, SeveralLinksAreDownloadedInTurn)
{
    const QString first = ServiceWorld::trackId(31);
    const QString missing = ServiceWorld::trackId(32);
    const QString last = ServiceWorld::trackId(33);
    const QByteArray firstMedia = randomBytes(150 * 1024, 31);
    const QByteArray lastMedia = randomBytes(120 * 1024, 33);
    world.putHttpMedia(first, firstMedia);
    world.putDescriptor(first, world.httpLink(first));
    world.putHttpMedia(last, lastMedia);

    const Outcome failed = run({u"--download"_s, world.trackPageLink(first), world.trackPageLink(missing),
                                world.httpLink(last), u"--save"_s, saveDir});
    EXPECT_EQ(failed.code, 1) << failed.err.toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + first + u".flv"_s) == firstMedia);
    EXPECT_TRUE(test_env::readFile(saveDir + last + u".flv"_s) == lastMedia);
    EXPECT_EQ(failed.out.filter(u"[*] Download complete."_s).size(), 2) << failed.out.join(u'\n').toStdString();
    EXPECT_EQ(failed.out.filter(u"[Error] File is not found on remote server."_s).size(), 1);
    // The order of the links is the order of the downloads.
    EXPECT_LT(failed.out.indexOf(u"[Filename] "_s + saveDir + first + u".flv"_s),
              failed.out.indexOf(u"[Filename] "_s + saveDir + last + u".flv"_s));

    const Outcome complete = run({u"--download"_s, world.httpLink(first), world.httpLink(last), u"--save"_s, saveDir});
    EXPECT_EQ(complete.code, 0) << complete.err.toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + first + u" (2).flv"_s) == firstMedia);
    EXPECT_TRUE(test_env::readFile(saveDir + last + u" (2).flv"_s) == lastMedia);
}

// -i FILE and -i - (the standard input): a link a line, as wget's
// --input-file reads them, downloaded after the links given as arguments, in
// order, with the same exit status rules.
TEST_F(HeadlessDownload, LinksFromAFileOrTheStandardInputAreDownloadedInOrder)
{
    const QString first = ServiceWorld::trackId(41);
    const QString second = ServiceWorld::trackId(42);
    const QString given = ServiceWorld::trackId(43);
    const QByteArray firstMedia = randomBytes(140 * 1024, 41);
    const QByteArray secondMedia = randomBytes(90 * 1024, 42);
    const QByteArray givenMedia = randomBytes(60 * 1024, 43);
    world.putHttpMedia(first, firstMedia);
    world.putHttpMedia(second, secondMedia);
    world.putHttpMedia(given, givenMedia);
    const QByteArray list = "# tonight's\r\n" + world.httpLink(first).toUtf8() + "\r\n\r\n   \r\n  " +
                            world.httpLink(second).toUtf8() + "  \r\n# the end\r\n";
    const QString listFile = root + u"/links.txt"_s;
    test_env::writeFile(listFile, list);
    const auto filenameLine = [this](const QString& name) -> QString { return u"[Filename] "_s + saveDir + name; };

    const Outcome fromFile = run({u"--download"_s, world.httpLink(given), u"-i"_s, listFile, u"--save"_s, saveDir});
    EXPECT_EQ(fromFile.code, 0) << fromFile.err.toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + first + u".flv"_s) == firstMedia);
    EXPECT_TRUE(test_env::readFile(saveDir + second + u".flv"_s) == secondMedia);
    EXPECT_TRUE(test_env::readFile(saveDir + given + u".flv"_s) == givenMedia);
    // The argument's link first, then the file's in their order.
    EXPECT_EQ(fromFile.out.filter(u"[Filename] "_s),
              (QStringList{filenameLine(given + u".flv"_s), filenameLine(first + u".flv"_s),
                           filenameLine(second + u".flv"_s)}))
        << fromFile.out.join(u'\n').toStdString();

    QProcess kovinta;
    start(kovinta, {u"--download"_s, u"-i"_s, u"-"_s, u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForStarted());
    kovinta.write(list);
    kovinta.closeWriteChannel();
    const Outcome fromInput = finish(kovinta);
    EXPECT_EQ(fromInput.code, 0) << fromInput.err.toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + first + u" (2).flv"_s) == firstMedia);
    EXPECT_TRUE(test_env::readFile(saveDir + second + u" (2).flv"_s) == secondMedia);
    EXPECT_EQ(fromInput.out.filter(u"[Filename] "_s),
              (QStringList{filenameLine(first + u" (2).flv"_s), filenameLine(second + u" (2).flv"_s)}));

    // A line that is no link is a link of no known kind: status 2, the others are tried.
    const QString mixed = root + u"/mixed.txt"_s;
    test_env::writeFile(mixed, "not a link\n" + world.httpLink(given).toUtf8() + "\n");
    const Outcome badLine = run({u"--download"_s, u"-i"_s, mixed, u"--save"_s, saveDir});
    EXPECT_EQ(badLine.code, 2) << badLine.err.toStdString();
    EXPECT_TRUE(badLine.out.contains(u"[Error] Please, enter valid URL for downloading."_s));
    EXPECT_TRUE(test_env::readFile(saveDir + given + u" (2).flv"_s) == givenMedia);
}

// A file of links that cannot be read, or holds none, or is past the bound,
// is an argument error: said on the standard error, status 2, nothing downloaded.
TEST_F(HeadlessDownload, AFileOfLinksThatCannotBeReadIsAClearError)
{
    const QString id = ServiceWorld::trackId(44);
    world.putHttpMedia(id, randomBytes(10 * 1024, 44));
    const QString comments = root + u"/comments.txt"_s;
    test_env::writeFile(comments, "# nothing yet\n\n");
    const QString huge = root + u"/huge.txt"_s;
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(9 * 1024 * 1024));  // sparse: quick to make
    }
    const QString missing = root + u"/missing.txt"_s;
    const struct {
        const char* what;
        QString file;
        QString error;
    } cases[] = {
        {"a missing file", missing, u"kovinta: cannot read "_s + missing + u": No such file or directory"_s},
        {"a folder", root, u"kovinta: cannot read "_s + root + u": "_s},
        {"no link in it", comments, u"kovinta: no link to download in "_s + comments},
        {"larger than a file of links", huge, huge + u" is larger than 8388608 bytes"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome result = run({u"--download"_s, u"-i"_s, c.file, u"--save"_s, saveDir});
        EXPECT_EQ(result.code, 2);
        EXPECT_TRUE(result.err.contains(c.error)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.join(u'\n').toStdString();
    }
    // Links given as arguments are not downloaded when the file cannot be read.
    const Outcome withLink = run({u"--download"_s, world.httpLink(id), u"-i"_s, missing, u"--save"_s, saveDir});
    EXPECT_EQ(withLink.code, 2);
    EXPECT_FALSE(QFile::exists(saveDir + id + u".flv"_s));
}

// A command-line download loads no display platform: one that does not exist,
// named in QT_QPA_PLATFORM, would end any program that makes a GUI
// application object ("could not find the Qt platform plugin").
TEST_F(HeadlessDownload, NoDisplayPlatformIsLoaded)
{
    const QString id = ServiceWorld::trackId(30);
    const QByteArray media = randomBytes(100 * 1024, 30);
    world.putHttpMedia(id, media);
    QProcess kovinta;
    QProcessEnvironment environment = KovintaProcess::environment(root, false);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"no-such-platform"_s);
    kovinta.setProcessEnvironment(environment);
    kovinta.start(KovintaProcess::executable(), {u"--download"_s, world.httpLink(id), u"--save"_s, saveDir});
    const Outcome result = finish(kovinta);
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(u"platform"_s)) << result.err.toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + id + u".flv"_s) == media);
}

TEST_F(HeadlessDownload, FailuresAndUnknownLinksHaveTheirExitStatus)
{
    const QString id = ServiceWorld::trackId(15);
    const struct {
        const char* what;
        QStringList arguments;
        QByteArray settings;  // more of [Main]
        int code;
        QString lastLine;   // of the standard output; empty: nothing there
        QString errorHas;   // in the standard error
    } cases[] = {
        {"a link of no kind", {u"--download"_s, u"ftp://127.0.0.1/x.flv"_s}, {}, 2,
         u"[Error] Please, enter valid URL for downloading."_s, {}},
        // The link field takes 200 characters; cut, the link would name another file.
        {"a link longer than the link field", {u"--download"_s, world.httpLink(id) + QString(200, u'x')}, {}, 2,
         {}, u"longer than 200 characters"_s},
        {"no descriptor", {u"--download"_s, world.trackPageLink(id), u"--save"_s, saveDir}, {}, 1,
         u"[Error] File is not found on remote server."_s, {}},
        {"no file at the server", {u"--download"_s, world.httpLink(id), u"--save"_s, saveDir}, {}, 1,
         u"[Error] Some errors were detected. Code: 8"_s, {}},
        {"no file name", {u"--download"_s, world.httpLink(u"short"_s), u"--save"_s, saveDir}, {}, 1,
         u"[Error] Error while trying to get filename"_s, {}},
        {"no wget", {u"--download"_s, world.httpLink(id), u"--save"_s, saveDir}, "wget binary=/nonexistent/wget\n",
         1, u"[Error] Some errors were detected. Code: 127"_s, u"doesn't exist."_s},
        {"an unknown argument", {u"--download"_s, world.httpLink(id), u"--bogus"_s}, {}, 2, {},
         u"unknown argument: --bogus"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.settings);
        const Outcome result = run(c.arguments);
        EXPECT_EQ(result.code, c.code) << result.err.toStdString();
        if (c.lastLine.isEmpty()) {
            EXPECT_TRUE(result.out.isEmpty()) << result.out.join(u'\n').toStdString();
        } else {
            ASSERT_FALSE(result.out.isEmpty()) << result.err.toStdString();
            EXPECT_EQ(result.out.last(), c.lastLine);
        }
        EXPECT_TRUE(result.err.contains(c.errorHas)) << result.err.toStdString();
    }
}

TEST_F(HeadlessDownload, ASignalStopsTheToolFirstAndExits130)
{
    const QString id = ServiceWorld::trackId(16);
    world.putHttpMedia(id, randomBytes(16 * 1024 * 1024, 16));
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        QProcess kovinta;
        start(kovinta, {u"--download"_s, world.httpLink(id, true), u"--save"_s, saveDir});
        ASSERT_TRUE(kovinta.waitForStarted());
        // Once wget runs.
        QList<qint64> tools;
        waitUntil([&] {
            tools = childrenOf(kovinta.processId());
            return !tools.isEmpty() || kovinta.state() != QProcess::Running;
        });
        ASSERT_EQ(tools.size(), 1);
        ::kill(static_cast<pid_t>(kovinta.processId()), signalNumber);

        const Outcome result = finish(kovinta);
        EXPECT_EQ(result.code, 130) << result.err.toStdString();
        // Reported only once the tool has gone.
        ASSERT_FALSE(result.out.isEmpty());
        EXPECT_EQ(result.out.last(), u"[*] Operation was canceled."_s) << result.out.join(u'\n').toStdString();
        EXPECT_FALSE(QFile::exists(u"/proc/%1"_s.arg(tools.first()))) << "the tool is still there";
        EXPECT_NE(::kill(-static_cast<pid_t>(tools.first()), 0), 0) << "something of the tool's group is left";
    }
}

TEST_F(HeadlessDownload, ASignalDuringTheDescriptorFetchEndsWith130Too)
{
    // The fetch runs beside the event loop: the signal ends it at once, and no
    // tool is started.
    test_env::writeFile(settingsFolder() + u"kovinta.ini"_s,
                        "[Service]\ndescriptor host=" + world.service().stallHost().toUtf8() +
                            "\n[Other]\nget name timeout=2\n");
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.trackPageLink(ServiceWorld::trackId(17)), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForStarted());
    waitUntil([&] { return connectedTo(world.service().stallPort()) || kovinta.state() != QProcess::Running; });
    ASSERT_TRUE(connectedTo(world.service().stallPort()));
    ::kill(static_cast<pid_t>(kovinta.processId()), SIGINT);

    const Outcome result = finish(kovinta);
    EXPECT_EQ(result.code, 130) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringList{u"[*] Operation was canceled."_s});
}

TEST_F(HeadlessDownload, SaveNamesAreTakenAsACommandLineProgramTakesThem)
{
    const QString id = ServiceWorld::trackId(20);
    const QByteArray media = randomBytes(64 * 1024, 20);
    world.putHttpMedia(id, media);
    const QString cwd = root + u"/work/"_s;
    QDir().mkpath(cwd + u"sub"_s);
    QDir().mkpath(root + u"/up"_s);
    const QString downloads = root + u"/home/Downloads/"_s;
    const struct {
        const char* what;
        QStringList save;  // the --save option, or none
        QString file;
        QString remembered;  // the folder stored first in [save]
    } cases[] = {
        {"a bare name", {u"--save"_s, u"clip"_s}, cwd + u"clip.flv"_s, cwd},
        {"a relative folder", {u"--save"_s, u"sub/"_s}, cwd + u"sub/"_s + id + u".flv"_s, cwd + u"sub/"_s},
        {"a relative path", {u"--save"_s, u"sub/clip"_s}, cwd + u"sub/clip.flv"_s, cwd + u"sub/"_s},
        {"a folder above", {u"--save"_s, u"../up/"_s}, root + u"/up/"_s + id + u".flv"_s, root + u"/up/"_s},
        {"an absolute folder", {u"--save"_s, saveDir}, saveDir + id + u".flv"_s, saveDir},
        // Without --save: the last folder used.
        {"no name after a download", {}, saveDir + id + u" (2).flv"_s, saveDir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess kovinta;
        kovinta.setWorkingDirectory(cwd);
        start(kovinta, QStringList{u"--download"_s, world.httpLink(id)} + c.save);
        const Outcome result = finish(kovinta);
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains(u"[Filename] "_s + c.file)) << result.out.join(u'\n').toStdString();
        EXPECT_EQ(test_env::readFile(c.file), media);
        const QByteArray ini = test_env::readFile(settingsFolder() + u"kovinta.ini"_s);
        EXPECT_TRUE(ini.contains(QByteArray("[save]\n0=" + c.remembered.toUtf8() + "\n"))) << ini.toStdString();
        EXPECT_FALSE(ini.contains(QByteArray("=" + settingsFolder().toUtf8()))) << ini.toStdString();
    }

    // No recent folder at all: the Downloads folder, made when missing; never
    // the hidden settings folder.
    writeSettings({});
    const Outcome fresh = run({u"--download"_s, world.httpLink(id)});
    EXPECT_EQ(fresh.code, 0) << fresh.err.toStdString();
    EXPECT_EQ(test_env::readFile(downloads + id + u".flv"_s), media);
    EXPECT_FALSE(QFile::exists(settingsFolder() + id + u".flv"_s));
}

TEST_F(HeadlessDownload, AnExistingFileIsNeverOverwritten)
{
    const QString id = ServiceWorld::trackId(21);
    const QByteArray media = randomBytes(32 * 1024, 21);
    world.putHttpMedia(id, media);
    test_env::writeFile(saveDir + u"clip.flv"_s, "precious");
    for (const QString& expected : {u"clip (2).flv"_s, u"clip (3).flv"_s}) {
        const Outcome result = run({u"--download"_s, world.httpLink(id), u"--save"_s, saveDir + u"clip.flv"_s});
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains(u"[Filename] "_s + saveDir + expected)) << result.out.join(u'\n').toStdString();
        EXPECT_EQ(test_env::readFile(saveDir + expected), media);
    }
    EXPECT_EQ(test_env::readFile(saveDir + u"clip.flv"_s), QByteArray("precious"));
}

// Runs started at the same moment into one taken name: each writes a whole
// file of its own, under the name its last "[Filename] " line gives.
TEST_F(HeadlessDownload, RunsSideBySideIntoOneTakenNameEachWriteAWholeFileOfTheirOwn)
{
    test_env::writeFile(saveDir + u"clip.flv"_s, "precious");
    constexpr int kPairs = 4;
    QStringList written;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE(pair);
        // Two videos, or one video twice: no run may take the other's file.
        const QString idA = ServiceWorld::trackId(60 + 2 * pair);
        const QString idB = pair % 2 == 0 ? ServiceWorld::trackId(61 + 2 * pair) : idA;
        const QByteArray mediaA = randomBytes(384 * 1024, 60 + 2 * pair);
        const QByteArray mediaB = idB == idA ? mediaA : randomBytes(384 * 1024 + 5, 61 + 2 * pair);
        world.putHttpMedia(idA, mediaA);
        world.putHttpMedia(idB, mediaB);
        QProcess a;
        QProcess b;
        start(a, {u"--download"_s, world.httpLink(idA, true), u"--save"_s, saveDir + u"clip.flv"_s});
        start(b, {u"--download"_s, world.httpLink(idB, true), u"--save"_s, saveDir + u"clip.flv"_s});
        const Outcome ranA = finish(a);
        const Outcome ranB = finish(b);
        for (const auto& [ran, media] : {std::pair{&ranA, &mediaA}, std::pair{&ranB, &mediaB}}) {
            EXPECT_EQ(ran->code, 0) << ran->out.join(u'\n').toStdString() << ran->err.toStdString();
            const QStringList named = ran->out.filter(u"[Filename] "_s);
            ASSERT_FALSE(named.isEmpty()) << ran->out.join(u'\n').toStdString();
            const QString file = named.last().mid(11);
            EXPECT_FALSE(written.contains(file)) << file.toStdString() << " written twice";
            written << file;
            EXPECT_TRUE(test_env::readFile(file) == *media) << file.toStdString();
        }
    }
    EXPECT_EQ(test_env::readFile(saveDir + u"clip.flv"_s), QByteArray("precious"));
    // Nothing but the user's file and the whole ones: no partial is left.
    QStringList expected = written;
    for (QString& file : expected)
        file = file.mid(saveDir.size());
    expected << u"clip.flv"_s;
    expected.sort();
    EXPECT_EQ(QDir(saveDir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// A run killed half-way leaves its partial and no file under the final name;
// the same command again goes on from where it was cut.
TEST_F(HeadlessDownload, AKilledRunLeavesNoFinalNameAndTheSameCommandGoesOn)
{
    const QString id = ServiceWorld::trackId(70);
    const QByteArray media = randomBytes(6 * 1024 * 1024, 70);
    world.putHttpMedia(id, media);
    const QString file = saveDir + u"clip.flv"_s;
    const QStringList arguments{u"--download"_s, world.httpLink(id, true), u"--save"_s, file};

    QProcess kovinta;
    start(kovinta, arguments);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(file + u".part"_s).size() >= 512 * 1024; }, 60000))
        << kovinta.readAllStandardOutput().toStdString();
    const QList<qint64> tools = childrenOf(kovinta.processId());
    ::kill(static_cast<pid_t>(kovinta.processId()), SIGKILL);
    ASSERT_TRUE(kovinta.waitForFinished(20000));
    for (const qint64 tool : tools)
        EXPECT_TRUE(waitUntil([tool] { return !QFileInfo::exists(u"/proc/%1"_s.arg(tool)); }))
            << "wget " << tool << " outlived the program";
    const qint64 cutAt = QFileInfo(file + u".part"_s).size();
    EXPECT_LT(cutAt, media.size());
    EXPECT_FALSE(QFileInfo::exists(file)) << "a cut-off file under the final name";

    const Outcome again = run(arguments);
    EXPECT_EQ(again.code, 0) << again.out.join(u'\n').toStdString();
    EXPECT_TRUE(again.out.contains(u"[Filename] "_s + file)) << again.out.join(u'\n').toStdString();
    EXPECT_TRUE(test_env::readFile(file) == media);
    EXPECT_EQ(QDir(saveDir).entryList(QDir::Files | QDir::Hidden), QStringList{u"clip.flv"_s});
    // Went on: nginx sent the rest, not the whole file again.
    const QByteArray log = test_env::readFile(world.dir().file(u"nginx-access.log"_s));
    EXPECT_TRUE(log.contains(QByteArray(" 206 " + QByteArray::number(media.size() - cutAt) + ' '))) << log.toStdString();
}

TEST_F(HeadlessDownload, RunsSideBySideLoseNoRecentFolder)
{
    const QString id = ServiceWorld::trackId(22);
    world.putHttpMedia(id, randomBytes(16 * 1024, 22));
    constexpr int kRuns = 6;
    std::vector<std::unique_ptr<QProcess>> runs;
    QStringList folders;
    for (int i = 0; i < kRuns; ++i) {
        folders << saveDir + u"run%1/"_s.arg(i);
        QDir().mkpath(folders.last());
        runs.push_back(std::make_unique<QProcess>());
        start(*runs.back(), {u"--download"_s, world.httpLink(id), u"--save"_s, folders.last()});
    }
    for (const auto& kovinta : runs)
        EXPECT_EQ(finish(*kovinta).code, 0);
    const QByteArray ini = test_env::readFile(settingsFolder() + u"kovinta.ini"_s);
    for (const QString& folder : folders)
        EXPECT_TRUE(ini.contains(QByteArray("=" + folder.toUtf8() + "\n"))) << folder.toStdString() << "\n" << ini.toStdString();
    // The other settings are as they were written.
    EXPECT_TRUE(ini.contains("[Other]\nuser agent=Kovinta-test\nget name timeout=2\n")) << ini.toStdString();
}

TEST_F(HeadlessDownload, ASignalDuringStartUpStillEndsWith130)
{
    // A big settings file keeps start-up busy; the signal waits for it.
    QByteArray padding;
    for (int i = 0; i < 100000; ++i)
        padding += "; " + QByteArray(56, 'x') + "\n";
    writeSettings(padding);
    const QString id = ServiceWorld::trackId(23);
    world.putHttpMedia(id, randomBytes(16 * 1024, 23));
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.httpLink(id, true), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForStarted());
    ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta.processId(), SIGTERM));
    ::kill(static_cast<pid_t>(kovinta.processId()), SIGTERM);
    const Outcome result = finish(kovinta);
    EXPECT_EQ(result.code, 130) << result.err.toStdString();
    // The settings were saved on the way out, every line of them kept.
    EXPECT_TRUE(test_env::readFile(settingsFolder() + u"kovinta.ini"_s).contains(padding));
}

TEST_F(HeadlessDownload, AFileSizeLimitIsAnErrorNotASilentDeath)
{
    // 256 KiB at most per file (ulimit -f 256), a 1 MiB download, and a
    // settings file that cannot be written back under the limit either.
    writeSettings("; " + QByteArray(300 * 1024, 'x') + "\n");
    const QByteArray before = test_env::readFile(settingsFolder() + u"kovinta.ini"_s);
    const QString id = ServiceWorld::trackId(24);
    world.putHttpMedia(id, randomBytes(1024 * 1024, 24));
    QProcess kovinta;
    kovinta.setChildProcessModifier([] {
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    start(kovinta, {u"--download"_s, world.httpLink(id), u"--save"_s, saveDir});
    const Outcome result = finish(kovinta);
    EXPECT_EQ(result.code, 1) << result.err.toStdString();
    const QString out = result.out.join(u'\n');
    // wget's own "file I/O error".
    EXPECT_TRUE(out.contains(u"[Error] Some errors were detected. Code: 3"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"Unable to write to "_s + settingsFolder() + u"kovinta.ini"_s)) << out.toStdString();
    EXPECT_EQ(test_env::readFile(settingsFolder() + u"kovinta.ini"_s), before);
}

TEST_F(HeadlessDownload, ASignalEndsAFetchThatTricklesAtOnce)
{
    // A byte every half second keeps the fetch alive past any time-out between
    // bytes, and its deadline is 27 s away: the signal must end it.
    const QString trickle = world.service().url(u"trickle"_s).mid(7);  // host:port/trickle
    test_env::writeFile(settingsFolder() + u"kovinta.ini"_s,
                        "[Service]\ndescriptor host=" + trickle.toUtf8() + "\n[Other]\nget name timeout=9\n");
    QProcess kovinta;
    start(kovinta, {u"--download"_s, world.trackPageLink(ServiceWorld::trackId(25)), u"--save"_s, saveDir});
    ASSERT_TRUE(kovinta.waitForStarted());
    waitUntil([&] {
        return world.service().requests().join(u'\n').contains(u"GET /trickle/"_s) ||
               kovinta.state() != QProcess::Running;
    });
    ASSERT_EQ(kovinta.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(kovinta.processId()), SIGTERM);
    ASSERT_TRUE(kovinta.waitForFinished(15000)) << "still fetching after the signal";
    EXPECT_EQ(kovinta.exitCode(), 130);
}

}  // namespace
