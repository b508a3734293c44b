#include "service_world.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;

// The nginx rate below /slow/: a 16 MiB file takes half a minute.
constexpr int kSlowRate = 512 * 1024;

// A few seconds of picture and tone, made once for the whole test process.
struct TestVideo {
    QString reason;  // why it could not be made, or empty
    std::unique_ptr<peers::PeerDir> dir;
    QString mp4;
};

const TestVideo& testVideo()
{
    static const TestVideo made = [] {
        TestVideo v;
        v.reason = peers::ffmpegMissingReason();
        if (!v.reason.isEmpty())
            return v;
        v.dir = std::make_unique<peers::PeerDir>();
        v.mp4 = v.dir->file(u"x.mp4"_s);
        if (!peers::makeMedia(v.mp4, v.dir->file(u"x.flv"_s), 6))
            v.reason = u"ffmpeg could not make the test video"_s;
        return v;
    }();
    return made;
}

}  // namespace

QString ServiceWorld::missingReason()
{
    for (const QString& reason : {FakeService::missingReason(), peers::Nginx::missingReason()})
        if (!reason.isEmpty())
            return reason;
    if (peers::findProgram(u"wget"_s).isEmpty() || peers::findProgram(u"rtmpdump"_s).isEmpty())
        return u"wget and rtmpdump are needed (Debian packages wget, rtmpdump)"_s;
    return testVideo().reason;
}

bool ServiceWorld::start()
{
    if (!m_service.start()) {
        m_error = u"the fake service did not start: "_s + m_service.output();
        return false;
    }
    if (!m_nginx.start(m_dir, kSlowRate)) {
        m_error = u"nginx did not start: "_s + QString::fromUtf8(test_env::readFile(m_dir.file(u"nginx-error.log"_s)));
        return false;
    }
    return true;
}

void ServiceWorld::stop()
{
    m_nginx.stop();
    m_service.stop();
}

QString ServiceWorld::trackId(int n)
{
    return u"kovintatesttrack"_s + QString::number(n).rightJustified(16, u'0');
}

QString ServiceWorld::trackPageLink(const QString& id) const
{
    return m_service.url(u"tracks/1234567.html?v="_s + id);
}

QString ServiceWorld::descriptorLink(const QString& id) const
{
    return m_service.url(id + u".xml"_s);
}

QString ServiceWorld::httpLink(const QString& id, bool slow) const
{
    return m_nginx.url((slow ? u"slow/"_s : QString()) + u"vol1/movies/"_s + id + u"-1.flv?e=1"_s);
}

QString ServiceWorld::rtmpLink(const QString& id) const
{
    return u"rtmp://127.0.0.1:%1/rutube_vod_2/mp4:dir/%2.mp4?e=1"_s.arg(m_nginx.rtmpPort()).arg(id);
}

void ServiceWorld::putHttpMedia(const QString& id, const QByteArray& bytes) const
{
    test_env::writeFile(m_nginx.www() + u"/vol1/movies/"_s + id + u"-1.flv"_s, bytes);
}

bool ServiceWorld::putRtmpMedia(const QString& id) const
{
    QDir().mkpath(m_nginx.media() + u"/dir"_s);
    const QString file = m_nginx.media() + u"/dir/"_s + id + u".mp4"_s;
    QFile::remove(file);
    return QFile::copy(testVideo().mp4, file);
}

QByteArray ServiceWorld::patternFile() const
{
    // The service's own patterns with its hosts replaced by the local servers.
    const QByteArray service = QByteArray::number(m_service.port());
    const QByteArray http = QByteArray::number(m_nginx.httpPort());
    return "exp_rutube_link_v ^\\s*(?:http://)?127\\.0\\.0\\.1:" + service +
           "/tracks/\\d{2,}\\.html\\?v=([a-z0-9]+).*$\n"
           "exp_http_link ^\\s*(?:http://)?127\\.0\\.0\\.1:" + http +
           "/.+/movies/(.+)-\\d{1,}\\.(flv|iflv|mp4).+$\n"
           "exp_rtmp_link ^\\s*(rtmp://127\\.0\\.0\\.1:?\\d{0,5}/)(rutube_vod_\\d{1,2}(?:/_definst_)?/|vod/|rutube/)"
           "(mp4:.+/([a-z0-9]+)\\.mp4.+)$\n"
           "exp_xml_link ^\\s*(?:http://)?127\\.0\\.0\\.1:" + service + "/(.+)\\.(?:xml|flv|iflv|mp4)\\s*$\n";
}

QByteArray ServiceWorld::serviceSection() const
{
    const QByteArray host = m_service.host().toUtf8();
    return "[Service]\nsite host=" + host + "\ndescriptor host=" + host + "\ntrack info prefix=http://" + host +
           "/trackinfo/\nvideo prefix=" + m_nginx.url(QString()).toUtf8() + "\n";
}
