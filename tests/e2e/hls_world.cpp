#include "hls_world.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;

struct TestStream {
    QString reason;  // why it could not be made, or empty
    std::unique_ptr<peers::PeerDir> dir;
    bool changedCopies = false;  // live and broken each differ from v1
    QString file(const QString& name) const { return dir->file(u"hls/"_s + name); }
};

const TestStream& testStream()
{
    static const TestStream made = [] {
        TestStream s;
        s.reason = peers::ffmpegMissingReason();
        if (!s.reason.isEmpty())
            return s;
        s.dir = std::make_unique<peers::PeerDir>();
        const QString folder = s.dir->file(u"hls"_s);
        if (!peers::makeHls(folder, HlsWorld::kSeconds) || !peers::makeEncryptedHls(folder, HlsWorld::kSeconds) ||
            !peers::makeFragmentedHls(folder, HlsWorld::kSeconds)) {
            s.reason = u"ffmpeg could not make the test stream"_s;
            return s;
        }
        const QByteArray variant = test_env::readFile(s.file(u"v1.m3u8"_s));
        QByteArray live = variant;
        live.replace("#EXT-X-ENDLIST\n", "").replace("#EXT-X-PLAYLIST-TYPE:VOD\n", "");
        QByteArray broken = variant;
        broken.replace("v1_003.ts", "missing_003.ts");
        s.changedCopies = live != variant && broken != variant;
        test_env::writeFile(s.file(u"live.m3u8"_s), live);
        test_env::writeFile(s.file(u"broken.m3u8"_s), broken);
        return s;
    }();
    return made;
}

}  // namespace

QString HlsWorld::missingReason()
{
    for (const QString& reason : {FakeService::missingReason(), peers::Nginx::missingReason()})
        if (!reason.isEmpty())
            return reason;
    return testStream().reason;
}

int HlsWorld::segmentCount(const QString& name)
{
    return static_cast<int>(test_env::readFile(testStream().file(name)).count("#EXTINF:"));
}

bool HlsWorld::start(int slowRate)
{
    if (!service.start() || !nginx.start(dir, slowRate))
        return false;
    QDir().mkpath(nginx.www() + u"/hls"_s);
    for (const QString& name : QDir(testStream().dir->file(u"hls"_s)).entryList(QDir::Files))
        if (!QFile::copy(testStream().file(name), nginx.www() + u"/hls/"_s + name))
            return false;
    return testStream().changedCopies;
}

void HlsWorld::stop()
{
    nginx.stop();
    service.stop();
}

QString HlsWorld::accessLog(qsizetype from) const
{
    return QString::fromUtf8(test_env::readFile(dir.file(u"nginx-access.log"_s)).mid(from));
}

qsizetype HlsWorld::accessLogSize() const
{
    return test_env::readFile(dir.file(u"nginx-access.log"_s)).size();
}

QString HlsWorld::playlist(bool slow, const QString& name) const
{
    return nginx.url((slow ? u"slow/"_s : QString()) + u"hls/"_s + name);
}

QString HlsWorld::videoLink(const QString& id, const QString& query) const
{
    return service.url(u"video/"_s + id + u'/' + query);
}

QByteArray HlsWorld::patternFile() const
{
    return "exp_rutube_video ^\\s*https?://127\\.0\\.0\\.1:" + QByteArray::number(service.port()) +
           "/(?:video/private/|video/|live/video/|shorts/|play/embed/|video/embed/|embed/)"
           "([0-9a-z]{32}|(?<=embed/)\\d+)(?:[/?#].*)?\\s*$\n";
}

QByteArray HlsWorld::settings(const QByteArray& more) const
{
    return "[Service]\napi prefix=" + service.apiPrefix().toUtf8() + "\n[Main]\ntimeout=20\n" + more +
           "[Other]\nuser agent=Kovinta-test\n";
}
