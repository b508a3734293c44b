#include "wayland_session.h"

#include "child_process.h"
#include "missing_programs.h"
#include "unprivileged_user.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

using namespace Qt::Literals::StringLiterals;

// Finds the first entry of `dir` whose name starts with `prefix` and is no lock file.
QString entryStartingWith(const QString& dir, const QString& prefix)
{
    for (const QString& name : QDir(dir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (name.startsWith(prefix) && !name.endsWith(u".lock"_s))
            return dir + u'/' + name;
    return {};
}

// Depth-first over sway's tree: every window ("con" or floating) with a title.
void collectViews(const QJsonObject& node, QStringList& titles, QString& focused)
{
    const QString type = node.value(u"type"_s).toString();
    if ((type == u"con"_s || type == u"floating_con"_s) && node.contains(u"app_id"_s)) {
        const QString title = node.value(u"name"_s).toString();
        titles << title;
        if (node.value(u"focused"_s).toBool())
            focused = title;
    }
    for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
            collectViews(child.toObject(), titles, focused);
}

}  // namespace

WaylandSession::WaylandSession() = default;

WaylandSession::~WaylandSession()
{
    stop();
}

QString WaylandSession::missingReason()
{
    if (const QString reason = notInstalledReason(missingPrograms(
            {{"sway", "sway"}, {"swaymsg", "sway"}, {"wl-copy", "wl-clipboard"}, {"setpriv", "util-linux"}}));
        !reason.isEmpty())
        return reason;
    if (!unprivileged_user::available())
        return u"sway refuses to run as root, and there is no user \"nobody\" to run it as"_s;
    return {};
}

QString WaylandSession::trayMissingReason()
{
    for (const char* program : {"dbus-daemon", "dbus-send", "swaybar"})
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return u"not installed: %1 (Debian packages dbus-daemon, dbus-bin, sway)"_s.arg(QLatin1String(program));
    return {};
}

bool WaylandSession::start(bool withTray)
{
    m_scratch = unprivileged_user::makeScratch(u"kovinta-wayland"_s);
    if (m_scratch.isEmpty()) {
        m_error = u"no scratch folder"_s;
        return false;
    }
    const QString config = m_scratch + u"/sway.conf"_s;
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = u"cannot write "_s + config;
        return false;
    }
    file.write("xwayland disable\noutput * resolution 1280x720\n");
    if (withTray)
        file.write("bar {\n  tray_output *\n}\n");
    file.close();
    giveToUser(m_scratch);

    if (withTray) {
        const QString bus = runtimeDir() + u"/bus"_s;
        m_busDaemon = startClient(u"dbus-daemon"_s,
                                  {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--address=unix:path="_s + bus},
                                  clientEnvironment());
        if (!m_busDaemon || !waitUntil([&] { return QFile::exists(bus); })) {
            m_error = u"dbus-daemon did not start"_s;
            return false;
        }
        m_bus = u"unix:path="_s + bus;
    }

    QProcessEnvironment env = clientEnvironment();
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"WLR_BACKENDS"_s, u"headless"_s);
    env.insert(u"WLR_LIBINPUT_NO_DEVICES"_s, u"1"_s);
    env.insert(u"WLR_RENDERER"_s, u"pixman"_s);
    m_sway = startClient(u"sway"_s, {u"-c"_s, config}, env);
    if (!m_sway) {
        m_error = u"sway did not start"_s;
        return false;
    }
    const bool up = waitUntil([this] {
        m_display = entryStartingWith(runtimeDir(), u"wayland-"_s).section(u'/', -1);
        m_swaySocket = entryStartingWith(runtimeDir(), u"sway-ipc."_s);
        return (!m_display.isEmpty() && !m_swaySocket.isEmpty()) || m_sway->state() == QProcess::NotRunning;
    });
    if (!up || m_sway->state() == QProcess::NotRunning) {
        m_error = u"sway did not come up: "_s + QString::fromUtf8(m_sway->readAll());
        child_process::stop(m_sway, 5000);
        return false;
    }
    return true;
}

void WaylandSession::stop()
{
    for (auto& copy : m_copies)
        child_process::stop(copy, 5000);
    m_copies.clear();
    child_process::stop(m_sway, 5000);
    child_process::stop(m_busDaemon, 5000);
    m_bus.clear();
    if (!m_scratch.isEmpty())
        QDir(m_scratch).removeRecursively();
    m_scratch.clear();
}

void WaylandSession::giveToUser(const QString& path) const
{
    unprivileged_user::giveTo(path);
}

QProcessEnvironment WaylandSession::clientEnvironment() const
{
    QProcessEnvironment env = unprivileged_user::environment(m_scratch);
    if (!m_display.isEmpty())
        env.insert(u"WAYLAND_DISPLAY"_s, m_display);
    if (!m_swaySocket.isEmpty())
        env.insert(u"SWAYSOCK"_s, m_swaySocket);
    if (!m_bus.isEmpty())
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_bus);
    return env;
}

std::unique_ptr<QProcess> WaylandSession::startClient(const QString& program, const QStringList& arguments,
                                                      const QProcessEnvironment& environment) const
{
    return unprivileged_user::start(program, arguments, environment, m_scratch);
}

QProcess* WaylandSession::copy(const QByteArray& text, bool pasteOnce)
{
    QStringList arguments{u"--foreground"_s};
    if (pasteOnce)
        arguments << u"--paste-once"_s;
    std::unique_ptr<QProcess> process = startClient(u"wl-copy"_s, arguments, clientEnvironment());
    if (!process)
        return nullptr;
    process->write(text);
    process->closeWriteChannel();
    m_copies.push_back(std::move(process));
    return m_copies.back().get();
}

QString WaylandSession::output(const QString& program, const QStringList& arguments) const
{
    std::unique_ptr<QProcess> process = startClient(program, arguments, clientEnvironment());
    if (!process)
        return {};
    process->setProcessChannelMode(QProcess::SeparateChannels);
    if (!process->waitForFinished(10000) || process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        return {};
    return QString::fromUtf8(process->readAllStandardOutput());
}

QStringList WaylandSession::selectionTypes() const
{
    return output(u"wl-paste"_s, {u"--list-types"_s}).split(u'\n', Qt::SkipEmptyParts);
}

QByteArray WaylandSession::swayTree() const
{
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(clientEnvironment());
    swaymsg.start(u"swaymsg"_s, {u"-t"_s, u"get_tree"_s});
    if (!swaymsg.waitForFinished(10000))
        return {};
    return swaymsg.readAllStandardOutput();
}

QString WaylandSession::focusedTitle() const
{
    QStringList titles;
    QString focused;
    collectViews(QJsonDocument::fromJson(swayTree()).object(), titles, focused);
    return focused;
}

QStringList WaylandSession::titles() const
{
    QStringList titles;
    QString focused;
    collectViews(QJsonDocument::fromJson(swayTree()).object(), titles, focused);
    return titles;
}
