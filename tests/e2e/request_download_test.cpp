// A link of each kind typed into the window and downloaded by pressing
// Download: the descriptor from the fake service, the media from nginx with the
// real wget and rtmpdump, through tinyproxy and dante too; all on 127.0.0.1 and
// started and stopped here.
#include "qstring_printing.h"
#include "random_bytes.h"
#include "service_world.h"
#include "test_environment.h"
#include "wait_until.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

const QString kNotFound = u"[Error] File is not found on remote server."_s;
const QString kComplete = u"[*] Download complete."_s;
const QString kInvalid = u"[Error] Please, enter valid URL for downloading."_s;

class RequestDownload : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (const QString reason = ServiceWorld::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        // The proxy settings alone decide: no proxy of the environment applies.
        test_env::unsetProxyVariables();
        ASSERT_TRUE(world.start()) << world.error().toStdString();

        // The save folder alone in a folder of its own, to see that nothing lands beside it.
        const QString outer = test_env::freshDir(u"outer"_s);
        saveDir = outer + u"/save/"_s;
        QDir().mkpath(saveDir);
        test_env::writeFile(programDir + u"regexp.txt"_s, world.patternFile());
        writeIni(world.serviceSection() +
                 "[Main]\ntries=1\ntimeout=20\n[Other]\nuser agent=Kovinta-test\nget name timeout=2\n"
                 "[Rtmp]\nrtmpdump flashver=LNX 10,1,102,64\n");
        ASSERT_TRUE(openExposed());
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        world.stop();
    }

    // Types the link and the save name and presses Download; returns once the
    // window is idle again.
    void download(const QString& link, const QString& saveName)
    {
        pressDownload(link, saveName);
        ASSERT_TRUE(waitUntil([this] { return idle(); }, 120000)) << log().toStdString();
        EXPECT_FALSE(window->btn_stop->isEnabled());
    }

    ServiceWorld world;
};

TEST_F(RequestDownload, EachLinkKindEndsInItsFile)
{
    const QByteArray pageMedia = randomBytes(700 * 1024, 1);
    const QByteArray directMedia = randomBytes(300 * 1024, 2);
    const QString page = ServiceWorld::trackId(1);
    const QString descriptor = ServiceWorld::trackId(2);
    const QString direct = ServiceWorld::trackId(3);
    const QString stream = ServiceWorld::trackId(4);
    world.putHttpMedia(page, pageMedia);
    world.putDescriptor(page, world.httpLink(page));
    ASSERT_TRUE(world.putRtmpMedia(descriptor));
    world.putDescriptor(descriptor, world.rtmpLink(descriptor));
    world.putHttpMedia(direct, directMedia);
    ASSERT_TRUE(world.putRtmpMedia(stream));

    const struct {
        const char* what;
        QString link;
        QString file;
        QStringList lines;
    } cases[] = {
        {"track page link, HTTP stream", world.trackPageLink(page), saveDir + page + u".flv"_s,
         {u"[HTTP] Checking link..."_s, u"[Filename] "_s + saveDir + page + u".flv"_s,
          u"[*] Downloading, plz wait..."_s, kComplete}},
        {"descriptor link, RTMP stream", world.descriptorLink(descriptor), saveDir + descriptor + u".flv"_s,
         {u"[RTMP] Checking link..."_s, u"[Filename] "_s + saveDir + descriptor + u".flv"_s,
          u"[RTMP]: "_s + world.rtmpLink(descriptor), u"[*] Downloading, plz wait..."_s, kComplete}},
        {"direct HTTP link", world.httpLink(direct), saveDir + direct + u".flv"_s,
         {u"[Filename] "_s + saveDir + direct + u".flv"_s, u"[*] Downloading, plz wait..."_s, kComplete}},
        // A name typed into the save field is made safe and used.
        {"direct RTMP link", world.rtmpLink(stream), saveDir + u"my_stream.flv"_s,
         {u"[Filename] "_s + saveDir + u"my_stream.flv"_s, u"[RTMP]: "_s + world.rtmpLink(stream),
          u"[*] Downloading, plz wait..."_s, kComplete}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        download(c.link, saveDir + (c.file.endsWith(u"my_stream.flv"_s) ? u"my stream"_s : QString()));
        EXPECT_EQ(logged, c.lines) << log().toStdString();
        ASSERT_TRUE(QFile::exists(c.file)) << entries(saveDir).join(u' ').toStdString();
        EXPECT_EQ(window->edt_savename->itemText(0), saveDir);
        // Done: the field offers the folder for the next download.
        EXPECT_EQ(window->edt_savename->currentText(), saveDir);
    }
    EXPECT_TRUE(test_env::readFile(saveDir + page + u".flv"_s) == pageMedia);
    EXPECT_TRUE(test_env::readFile(saveDir + direct + u".flv"_s) == directMedia);
    EXPECT_GT(peers::probeDuration(saveDir + descriptor + u".flv"_s), 4.0);
    EXPECT_GT(peers::probeDuration(saveDir + u"my_stream.flv"_s), 4.0);
    EXPECT_EQ(entries(saveDir).size(), 4);
    EXPECT_EQ(window->edt_savename->count(), 1) << "one folder, listed once";
}

TEST_F(RequestDownload, TheDescriptorAndTheMediaGoThroughTheHttpProxy)
{
    if (const QString reason = peers::Tinyproxy::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Tinyproxy proxy;
    ASSERT_TRUE(proxy.start(world.dir()));
    AppSettings.proxy_using = true;
    AppSettings.proxy_type = false;
    AppSettings.proxy_address = u"127.0.0.1"_s;
    AppSettings.proxy_port = static_cast<quint16>(proxy.port());
    const QString id = ServiceWorld::trackId(5);
    const QByteArray media = randomBytes(200 * 1024, 5);
    world.putHttpMedia(id, media);
    world.putDescriptor(id, world.httpLink(id));

    download(world.trackPageLink(id), saveDir);
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + id + u".flv"_s) == media);
    const QString proxied = proxy.log();
    EXPECT_TRUE(proxied.contains(u"GET "_s + world.service().url(id + u".xml"_s))) << proxied.toStdString();
    EXPECT_TRUE(proxied.contains(u"GET "_s + world.httpLink(id))) << proxied.toStdString();
    proxy.stop();
}

TEST_F(RequestDownload, TheDescriptorAndTheStreamGoThroughTheSocks4Server)
{
    if (const QString reason = peers::Dante::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    peers::Dante socks;
    ASSERT_TRUE(socks.start(world.dir())) << socks.log().toStdString();
    AppSettings.proxy_using = true;
    AppSettings.proxy_type = true;
    AppSettings.proxy_address = u"127.0.0.1"_s;
    AppSettings.proxy_port = static_cast<quint16>(socks.port());
    const QString id = ServiceWorld::trackId(6);
    ASSERT_TRUE(world.putRtmpMedia(id));
    world.putDescriptor(id, world.rtmpLink(id));

    download(world.trackPageLink(id), saveDir);
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_GT(peers::probeDuration(saveDir + id + u".flv"_s), 4.0);
    // dante logs a relayed connection as "tcp/connect [: client proxy -> proxy-side target".
    QStringList targets;
    for (const QString& line : socks.log().split(u'\n')) {
        if (line.contains(u"tcp/connect [: "_s))
            targets << line.section(u' ', -1);
    }
    EXPECT_TRUE(targets.contains(u"127.0.0.1.%1"_s.arg(world.service().port()))) << socks.log().toStdString();
    EXPECT_TRUE(targets.contains(u"127.0.0.1.%1"_s.arg(world.nginx().rtmpPort()))) << socks.log().toStdString();
    socks.stop();
}

TEST_F(RequestDownload, DescriptorsThatNameNoStreamEndInFileNotFound)
{
    const QString id = ServiceWorld::trackId(7);
    const QByteArray withoutCdata = "<?xml version=\"1.0\"?>\n<track><stream>" + world.httpLink(id).toUtf8() +
                                    "</stream></track>\n";
    const struct {
        const char* what;
        std::function<void()> arrange;
        QStringList lines;
    } cases[] = {
        {"descriptor host that never answers",
         [&] { AppSettings.descriptor_host = world.service().stallHost(); },
         {u"[Error] The service did not answer within %1 seconds."_s.arg(AppSettings.get_name_timeout), kNotFound}},
        {"no descriptor (a 404 page)", [] {}, {kNotFound}},
        {"the service's placeholder", [&] { world.putDescriptor(id, world.service().notFoundUrl()); },
         {u"[HTTP] Checking link..."_s, kNotFound}},
        {"no CDATA section", [&] { world.service().putFile(id + u".xml"_s, withoutCdata); }, {kNotFound}},
        {"an FTP address", [&] { world.putDescriptor(id, u"ftp://127.0.0.1/x.flv"_s); }, {kNotFound}},
        {"a local file", [&] { world.putDescriptor(id, u"file:///etc/hostname"_s); }, {kNotFound}},
    };
    const QString host = AppSettings.descriptor_host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings.descriptor_host = host;
        QFile::remove(world.service().root() + u"/"_s + id + u".xml"_s);
        c.arrange();
        download(world.trackPageLink(id), saveDir);
        EXPECT_EQ(logged, c.lines);
        EXPECT_TRUE(entries(saveDir).isEmpty());
    }
}

TEST_F(RequestDownload, AHugeDescriptorStillNamesItsStream)
{
    const QString id = ServiceWorld::trackId(8);
    const QByteArray media = randomBytes(100 * 1024, 8);
    world.putHttpMedia(id, media);
    // Almost a megabyte of text full of section openers that name nothing, then the address.
    QByteArray junk = "<?xml version=\"1.0\"?>\n<track>\n";
    while (junk.size() < 1000 * 1024)
        junk += "<junk><![CDATA[ not an address ]]></junk><![CDATA[<![CDATA[ CDATA[http: ]]\n";
    const QByteArray stream = "<stream><![CDATA[" + world.httpLink(id).toUtf8() + "]]></stream>\n</track>\n";
    world.service().putFile(id + u".xml"_s, junk + stream);

    download(world.descriptorLink(id), saveDir);
    EXPECT_EQ(logged.last(), kComplete) << log().toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + id + u".flv"_s) == media);

    // Over the size a descriptor can sensibly have, the answer is no descriptor.
    world.service().putFile(id + u".xml"_s, junk + junk + stream);
    download(world.descriptorLink(id), saveDir);
    EXPECT_EQ(logged.last(), u"[Error] File is not found on remote server."_s) << log().toStdString();
}

TEST_F(RequestDownload, HostileLinksGiveAnErrorOrTheRightFileAndNeverAShell)
{
    const QString id = ServiceWorld::trackId(9);
    const QByteArray media = randomBytes(64 * 1024, 9);
    world.putHttpMedia(id, media);
    world.putDescriptor(id, world.httpLink(id));
    const QString marker = saveDir + u"../pwned"_s;
    const QString shell = u"$(touch "_s + marker + u")"_s;
    QString noise;
    for (int i = 0; i < 200; ++i)
        noise += QChar(u'!' + (i * 37) % 90);

    const struct {
        const char* what;
        QString link;
        QString saveName;
        QString lastLine;
        QString file;  // expected in the save folder, when the download goes on
    } cases[] = {
        {"200 characters of noise", noise, saveDir, kInvalid, {}},
        {"leading dashes", u"--output-document="_s + marker + u" "_s + world.httpLink(id), saveDir, kInvalid, {}},
        {"an option in place of a link", u"-e"_s, saveDir, kInvalid, {}},
        {"a command after a line break", world.httpLink(id) + u"\n"_s + shell, saveDir, kInvalid, {}},
        {"quotes, backslashes and a command in the query",
         world.httpLink(id) + u"&q=\"'\\`id`"_s + shell + u"\\"_s, saveDir, kComplete, id + u".flv"_s},
        {"a command after a track page link", world.trackPageLink(id) + u"\"; touch "_s + marker + u"; \\"_s,
         saveDir, kComplete, id + u".flv"_s},
        {"blanks and line breaks around the link", u"\n  "_s + world.httpLink(id) + u" \r\n"_s, saveDir,
         kComplete, id + u".flv"_s},
        // A '/' in the save field starts the file name; a shell would make "pwned" in the working folder.
        {"a command as the file name", world.httpLink(id), saveDir + u"$(touch pwned) `touch pwned` \"q\".flv"_s,
         kComplete, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(saveDir).removeRecursively();
        QDir().mkpath(saveDir);
        download(c.link, c.saveName);
        ASSERT_FALSE(logged.isEmpty());
        EXPECT_EQ(logged.last(), c.lastLine) << log().toStdString();
        EXPECT_FALSE(QFile::exists(marker));
        EXPECT_FALSE(QFile::exists(u"pwned"_s));
        EXPECT_EQ(entries(saveDir + u".."_s), QStringList{u"save"_s}) << "nothing beside the save folder";
        const QStringList saved = entries(saveDir);
        if (c.lastLine == kInvalid) {
            EXPECT_TRUE(saved.isEmpty());
            continue;
        }
        ASSERT_EQ(saved.size(), 1) << saved.join(u' ').toStdString();
        if (!c.file.isEmpty()) {
            EXPECT_EQ(saved.first(), c.file);
        }
        EXPECT_TRUE(test_env::readFile(saveDir + saved.first()) == media);
    }
}

}  // namespace
