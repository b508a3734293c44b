#include "fake_service.h"

#include "child_process.h"
#include "test_environment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>



namespace {

QString pythonPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString scriptPath()
{
    return QStringLiteral(KOVINTA_SOURCE_DIR "/tests/e2e/fake_service.py");
}

}  // namespace

FakeService::FakeService()
    : m_root(test_env::freshDir(QStringLiteral("fake-service")))
{
    m_log = m_root + QStringLiteral(".log");
}

FakeService::~FakeService()
{
    stop();
}

QString FakeService::missingReason()
{
    if (pythonPath().isEmpty())
        return QStringLiteral("python3 is not installed (Debian package python3)");
    if (!QFile::exists(scriptPath()))
        return QStringLiteral("the fake service's script is missing: ") + scriptPath();
    return {};
}

bool FakeService::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    child_process::dieWithTest(*m_process);
    m_process->start(pythonPath(), {scriptPath(), QStringLiteral("--root"), m_root, QStringLiteral("--log"), m_log});
    if (!m_process->waitForStarted(30000))
        return false;
    // The first line names the two ports once both listen.
    static const QRegularExpression ports(QStringLiteral("^http=(\\d+) stall=(\\d+)$"),
                                          QRegularExpression::MultilineOption);
    QDeadlineTimer limit(30000);
    QByteArray seen;
    while (!limit.hasExpired() && m_process->state() == QProcess::Running) {
        if (m_process->canReadLine() || m_process->waitForReadyRead(100)) {
            seen += m_process->readLine();
            const QRegularExpressionMatch match = ports.match(QString::fromUtf8(seen).trimmed());
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                m_stallPort = match.captured(2).toInt();
                return true;
            }
        }
    }
    m_startOutput = QString::fromUtf8(seen);
    stop();
    return false;
}

void FakeService::stop()
{
    if (m_process)
        child_process::stop(*m_process, 10000);
}

QString FakeService::output() const
{
    if (!m_process)
        return {};
    return m_startOutput + QString::fromUtf8(m_process->readAll());
}

QString FakeService::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString FakeService::stallHost() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_stallPort);
}

QString FakeService::url(const QString& path) const
{
    return QStringLiteral("http://") + host() + QLatin1Char('/') + path;
}

void FakeService::putFile(const QString& path, const QByteArray& bytes) const
{
    test_env::writeFile(m_root + QLatin1Char('/') + path, bytes);
}

void FakeService::putDescriptor(const QString& id, const QString& address) const
{
    putFile(id + QStringLiteral(".xml"), descriptorText(address));
}

void FakeService::putTrackInfo(const QString& id, const QString& title) const
{
    putFile(QStringLiteral("trackinfo/") + id + QStringLiteral(".html"), trackInfoText(title));
}

void FakeService::putVideoOptions(const QString& id, const QByteArray& json, const QString& token,
                                  int delaySeconds) const
{
    const QString base = QStringLiteral("api/options/") + id;
    putFile(base + QStringLiteral(".json"), json);
    if (!token.isEmpty())
        putFile(base + QStringLiteral(".token"), token.toUtf8());
    if (delaySeconds > 0)
        putFile(base + QStringLiteral(".delay"), QByteArray::number(delaySeconds));
}

void FakeService::putVideo(const QString& id, const QString& playlist, const QString& title, double duration,
                           const QString& token) const
{
    putVideoOptions(id, videoOptionsText(playlist), token);
    QJsonObject info;
    info.insert(QStringLiteral("id"), id);
    info.insert(QStringLiteral("title"), title);
    info.insert(QStringLiteral("duration"), duration);
    putFile(QStringLiteral("api/video/") + id + QStringLiteral(".json"), QJsonDocument(info).toJson());
}

void FakeService::putListPage(const QString& path, int page, const QByteArray& json) const
{
    QString folder = QStringLiteral("api/") + path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    putFile(folder + (page > 0 ? QStringLiteral("page-%1.json").arg(page) : QStringLiteral("index.json")), json);
}

QString FakeService::listPageUrl(const QString& path, int page) const
{
    return apiPrefix() + path + (page > 0 ? QStringLiteral("?page=%1&format=json").arg(page) : QStringLiteral("?format=json"));
}

QByteArray FakeService::videoOptionsText(const QString& playlist)
{
    QJsonObject balancer;
    // An MP4 address first (the keys are read in order): only the playlist counts.
    balancer.insert(QStringLiteral("default"), QStringLiteral("http://127.0.0.1:9/video.mp4"));
    balancer.insert(QStringLiteral("m3u8"), playlist);
    QJsonObject options;
    options.insert(QStringLiteral("video_balancer"), balancer);
    options.insert(QStringLiteral("live_streams"), QJsonObject());
    return QJsonDocument(options).toJson();
}

QByteArray FakeService::descriptorText(const QString& address)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<track>\n  <stream><![CDATA[" + address.toUtf8() +
           "]]></stream>\n  <duration>10</duration>\n</track>\n";
}

QByteArray FakeService::trackInfoText(const QString& title)
{
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title><![CDATA[" + title.toUtf8() +
           "]]></title>\n</head>\n<body><p>Track</p></body>\n</html>\n";
}

QStringList FakeService::requests() const
{
    return QString::fromUtf8(test_env::readFile(m_log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
