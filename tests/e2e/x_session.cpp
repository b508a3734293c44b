#include "x_session.h"

#include "child_process.h"
#include "missing_programs.h"
#include "wait_until.h"

#include <QDeadlineTimer>

XSession::~XSession()
{
    stop();
}

QString XSession::missingReason()
{
    return notInstalledReason(
        missingPrograms({{"Xvfb", "xvfb"}, {"trayer", "trayer"}, {"xclip", "xclip"}, {"xdotool", "xdotool"}}));
}

std::unique_ptr<QProcess> XSession::startChild(const QString& program, const QStringList& arguments) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!m_display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_display);
    process->setProcessEnvironment(env);
    child_process::dieWithTest(*process);
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

bool XSession::startServer()
{
    // -displayfd: the server picks a free display itself and prints its number,
    // so test processes running side by side never fight over one. -noreset:
    // by default the server starts over whenever its last client leaves (each
    // xdotool run is one), and a program connecting during that restart was
    // now and then turned away ("could not connect to display").
    m_server =
        startChild(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-noreset")});
    if (!m_server)
        return false;
    QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired() && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(200);
        out += m_server->readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok)
        return false;
    m_display = QStringLiteral(":%1").arg(number);
    return waitUntil(
        [this] { return !run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).isEmpty(); });
}

bool XSession::startTrayHost()
{
    child_process::stop(m_trayHost, 5000);
    m_trayHost =
        startChild(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                    QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                    QStringLiteral("200"), QStringLiteral("--height"), QStringLiteral("32")});
    if (!m_trayHost)
        return false;
    return waitUntil([this] { return !viewableWindows(m_trayHost->processId()).isEmpty(); });
}

void XSession::stopTrayHost()
{
    child_process::stop(m_clip, 5000);
    child_process::stop(m_trayHost, 5000);
}

void XSession::stop()
{
    child_process::stop(m_clip, 5000);
    child_process::stop(m_trayHost, 5000);
    child_process::stop(m_server, 5000);
}

bool XSession::copy(const QString& text)
{
    // -quiet keeps xclip in the foreground, serving the selection, so that it
    // is ended by its own process id. The one before is ended only once the
    // new one owns the selection: killed first, it would leave the clipboard
    // without an owner for a moment, a change of its own that a watcher may
    // still be reading when the new text arrives (and then miss that).
    std::unique_ptr<QProcess> previous = std::move(m_clip);
    m_clip = startChild(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                  QStringLiteral("-quiet"), QStringLiteral("-i")});
    if (m_clip) {
        m_clip->write(text.toUtf8());
        m_clip->closeWriteChannel();
        if (previous)
            waitUntil([this, &text] {
                return run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                     QStringLiteral("-o")}) == text.trimmed();
            }, 5000);
    }
    child_process::stop(previous, 5000);
    return m_clip != nullptr;
}

QString XSession::run(const QString& program, const QStringList& arguments) const
{
    std::unique_ptr<QProcess> process = startChild(program, arguments);
    if (!process || !process->waitForFinished(10000) || process->exitStatus() != QProcess::NormalExit ||
        process->exitCode() != 0)
        return {};
    return QString::fromUtf8(process->readAllStandardOutput()).trimmed();
}

QStringList XSession::viewableWindows(qint64 pid) const
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(pid)})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString XSession::windowName(const QString& window) const
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
}

QList<int> XSession::windowGeometry(const QString& window) const
{
    // Lines "X=.. Y=.. WIDTH=.. HEIGHT=.." (and SCREEN, WINDOW).
    const QString out =
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QList<int> values(4, -1);
    const QStringList keys{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("WIDTH"), QStringLiteral("HEIGHT")};
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const qsizetype at = keys.indexOf(line.section(QLatin1Char('='), 0, 0));
        if (at >= 0)
            values[at] = line.section(QLatin1Char('='), 1).toInt();
    }
    return values.contains(-1) ? QList<int>() : values;
}

bool XSession::clickAt(int x, int y) const
{
    const QString out = run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                             QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("getmouselocation")});
    return !out.isEmpty();
}
