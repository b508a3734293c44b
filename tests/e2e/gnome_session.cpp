#include "gnome_session.h"

#include "child_process.h"
#include "missing_programs.h"
#include "unprivileged_user.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr const char* kDebianPython = "/usr/bin/python3";  // the one python3-dbusmock is installed for

// A process as /proc shows it: its parent and its start time (which tells a
// process from a later one that got the same id).
struct ProcEntry {
    qint64 pid = 0;
    qint64 parent = 0;
    QByteArray startTime;
};

std::optional<ProcEntry> procEntry(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // After the command's closing parenthesis: state, ppid, ... starttime (field 22).
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    return ProcEntry{pid, fields[1].toLongLong(), fields[19]};
}

// Every process below `roots` now: what the shell started (Xwayland) would
// otherwise outlive it when the shell does not stop it.
std::vector<ProcEntry> descendantsOf(const std::vector<qint64>& roots)
{
    std::vector<ProcEntry> all;
    for (const QString& name : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (number)
            if (const auto entry = procEntry(pid))
                all.push_back(*entry);
    }
    std::vector<qint64> parents = roots;
    std::vector<ProcEntry> found;
    for (std::size_t i = 0; i < parents.size(); ++i)
        for (const ProcEntry& entry : all)
            if (entry.parent == parents[i]) {
                found.push_back(entry);
                parents.push_back(entry.pid);
            }
    return found;
}

QString entryStartingWith(const QString& dir, const QString& prefix)
{
    for (const QString& name : QDir(dir).entryList(QDir::System | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(prefix))
            return dir + u'/' + name;
    return {};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A bus daemon's configuration: one socket, anybody may own any name, and no
// service is started on demand (nothing runs that the test did not start).
QByteArray busConfig(const char* type, const QString& socket)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>" +
           QByteArray(type) + "</type>\n  <listen>unix:path=" + QFile::encodeName(socket) +
           "</listen>\n  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
           "  </policy>\n</busconfig>\n";
}

}  // namespace

GnomeSession::GnomeSession() = default;

GnomeSession::~GnomeSession()
{
    stop();
}

QString GnomeSession::missingReason()
{
    QStringList missing = missingPrograms({{"gnome-shell", "gnome-shell"},
                                           {"Xwayland", "xwayland"},
                                           {"dbus-daemon", "dbus-daemon"},
                                           {"gdbus", "libglib2.0-bin"},
                                           {"gsettings", "libglib2.0-bin"},
                                           {"xclip", "xclip"},
                                           {"setpriv", "util-linux"}});
    QProcess python;
    python.start(QLatin1String(kDebianPython), {u"-c"_s, u"import dbusmock"_s});
    if (!python.waitForFinished(20000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        missing << u"dbusmock for /usr/bin/python3 (Debian package python3-dbusmock)"_s;
    if (!missing.isEmpty())
        return notInstalledReason(missing);
    if (!unprivileged_user::available())
        return u"GNOME Shell is run as an unprivileged user, and there is no user \"nobody\" to run it as"_s;
    return {};
}

QString GnomeSession::shellVersion()
{
    QProcess shell;
    child_process::dieWithTest(shell);
    shell.start(u"gnome-shell"_s, {u"--version"_s});
    if (!shell.waitForFinished(20000)) {
        child_process::stop(shell, 5000);
        return {};
    }
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

bool GnomeSession::start(const QString& dataDir, const QStringList& enabledExtensions)
{
    m_scratch = unprivileged_user::makeScratch(u"kovinta-gnome"_s);
    if (m_scratch.isEmpty()) {
        m_error = u"no scratch folder"_s;
        return false;
    }
    if (!writeFile(m_scratch + u"/system.conf"_s, busConfig("system", m_scratch + u"/system_bus"_s)) ||
        !writeFile(m_scratch + u"/session.conf"_s, busConfig("session", runtimeDir() + u"/bus"_s))) {
        m_error = u"cannot write the bus configurations"_s;
        return false;
    }
    giveToUser(m_scratch);
    // Mutter puts Xwayland's sockets there and wants the folder as a boot makes
    // it (root's, sticky, open to all); in a fresh container nobody has yet.
    if (::geteuid() == 0 && !QFileInfo::exists(u"/tmp/.X11-unix"_s) && ::mkdir("/tmp/.X11-unix", 01777) == 0)
        ::chmod("/tmp/.X11-unix", 01777);
    if (!startBuses())
        return false;

    // The shell reads its settings from the key file below $HOME at start.
    if (!enabledExtensions.isEmpty()) {
        for (const QStringList& setting :
             {QStringList{u"disable-user-extensions"_s, u"false"_s},
              QStringList{u"enabled-extensions"_s, u"['%1']"_s.arg(enabledExtensions.join(u"', '"_s))}}) {
            const Result set = run(u"gsettings"_s, QStringList{u"set"_s, u"org.gnome.shell"_s} + setting);
            if (set.exitCode != 0) {
                m_error = u"gsettings failed: "_s + set.output;
                return false;
            }
        }
    }

    QProcessEnvironment env = clientEnvironment();
    env.insert(u"XDG_DATA_DIRS"_s, dataDir + u":/usr/local/share:/usr/share"_s);
    env.insert(u"NO_AT_BRIDGE"_s, u"1"_s);
    m_shell = startClient(u"gnome-shell"_s,
                          {u"--headless"_s, u"--wayland"_s, u"--virtual-monitor"_s, u"1024x768"_s}, env);
    if (!m_shell) {
        m_error = u"gnome-shell did not start"_s;
        return false;
    }
    const bool up = waitUntil(
        [&] {
            return m_shell->state() == QProcess::NotRunning ||
                   (QFile::exists(runtimeDir() + u"/wayland-0"_s) && hasOwner(u"org.gnome.Shell"_s));
        },
        60000);
    if (!up || m_shell->state() == QProcess::NotRunning) {
        m_error = u"gnome-shell did not come up: "_s + QString::fromUtf8(m_shell->readAll().right(4000));
        return false;
    }
    if (!findXwayland()) {
        m_error = u"the shell offers no Xwayland display"_s;
        return false;
    }
    return true;
}

bool GnomeSession::startBuses()
{
    QProcessEnvironment env = clientEnvironment();
    m_systemBus = startClient(u"dbus-daemon"_s,
                              {u"--config-file="_s + m_scratch + u"/system.conf"_s, u"--nofork"_s, u"--nopidfile"_s},
                              env);
    m_sessionBus = startClient(
        u"dbus-daemon"_s, {u"--config-file="_s + m_scratch + u"/session.conf"_s, u"--nofork"_s, u"--nopidfile"_s},
        env);
    if (!m_systemBus || !m_sessionBus ||
        !waitUntil([&] { return QFile::exists(m_scratch + u"/system_bus"_s) && QFile::exists(runtimeDir() + u"/bus"_s); },
                   20000)) {
        m_error = u"dbus-daemon did not start"_s;
        return false;
    }
    // logind as the shell asks it: the template's seat and session.
    m_logind = startClient(QLatin1String(kDebianPython),
                           {u"-m"_s, u"dbusmock"_s, u"--system"_s, u"--template"_s, u"logind"_s}, env);
    const auto logindUp = [&] {
        return run(u"gdbus"_s, {u"call"_s, u"--system"_s, u"--dest"_s, u"org.freedesktop.DBus"_s,
                                u"--object-path"_s, u"/org/freedesktop/DBus"_s, u"--method"_s,
                                u"org.freedesktop.DBus.NameHasOwner"_s, u"org.freedesktop.login1"_s})
            .output.contains(u"true"_s);
    };
    if (!m_logind || !waitUntil(logindUp, 30000)) {
        m_error = u"python3-dbusmock's logind did not start: "_s +
                  (m_logind ? QString::fromUtf8(m_logind->readAll()) : QString());
        return false;
    }
    return true;
}

// Xwayland's display is the one whose lock file names the shell's process.
bool GnomeSession::findXwayland()
{
    const QString shellPid = QString::number(m_shell->processId());
    int lowest = -1;
    for (const QString& name : QDir(u"/tmp"_s).entryList({u".X*-lock"_s}, QDir::Files | QDir::Hidden)) {
        QFile lock(u"/tmp/"_s + name);
        if (!lock.open(QIODevice::ReadOnly) || QString::fromLatin1(lock.readAll()).trimmed() != shellPid)
            continue;
        bool number = false;
        const int display = name.mid(2, name.size() - 7).toInt(&number);
        if (number && (lowest < 0 || display < lowest))
            lowest = display;
    }
    m_xAuthority = entryStartingWith(runtimeDir(), u".mutter-Xwaylandauth."_s);
    if (lowest < 0 || m_xAuthority.isEmpty())
        return false;
    m_xDisplay = u":"_s + QString::number(lowest);
    return true;
}

void GnomeSession::stop()
{
    std::vector<qint64> roots;
    for (const auto* process : {&m_shell, &m_logind, &m_sessionBus, &m_systemBus})
        if (*process && (*process)->state() != QProcess::NotRunning)
            roots.push_back((*process)->processId());
    const std::vector<ProcEntry> started = descendantsOf(roots);
    for (auto& copy : m_copies)
        child_process::stop(copy, 5000);
    m_copies.clear();
    child_process::stop(m_shell, 5000);
    child_process::stop(m_logind, 5000);
    child_process::stop(m_sessionBus, 5000);
    child_process::stop(m_systemBus, 5000);
    // What the shell started and left behind goes the same way, by its id.
    for (const ProcEntry& entry : started)
        if (const auto now = procEntry(entry.pid); now && now->startTime == entry.startTime)
            ::kill(static_cast<pid_t>(entry.pid), SIGKILL);
    if (!m_scratch.isEmpty())
        QDir(m_scratch).removeRecursively();
    m_scratch.clear();
    m_xDisplay.clear();
    m_xAuthority.clear();
}

void GnomeSession::giveToUser(const QString& path) const
{
    unprivileged_user::giveTo(path);
}

QProcessEnvironment GnomeSession::clientEnvironment() const
{
    QProcessEnvironment env = unprivileged_user::environment(m_scratch);
    env.insert(u"GSETTINGS_BACKEND"_s, u"keyfile"_s);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + runtimeDir() + u"/bus"_s);
    env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path="_s + m_scratch + u"/system_bus"_s);
    if (m_shell)
        env.insert(u"WAYLAND_DISPLAY"_s, u"wayland-0"_s);
    return env;
}

QProcessEnvironment GnomeSession::x11ClientEnvironment() const
{
    QProcessEnvironment env = clientEnvironment();
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"DISPLAY"_s, m_xDisplay);
    env.insert(u"XAUTHORITY"_s, m_xAuthority);
    return env;
}

std::unique_ptr<QProcess> GnomeSession::startClient(const QString& program, const QStringList& arguments,
                                                    const QProcessEnvironment& environment) const
{
    return unprivileged_user::start(program, arguments, environment, m_scratch);
}

bool GnomeSession::copyFromX11(const QByteArray& text)
{
    // Xwayland starts with the first X client: a copy made while it comes up
    // may be turned away, and is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::unique_ptr<QProcess> xclip =
            startClient(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s}, x11ClientEnvironment());
        if (!xclip)
            return false;
        xclip->write(text);
        xclip->closeWriteChannel();
        if (!xclip->waitForFinished(1500)) {
            m_copies.push_back(std::move(xclip));  // serving the selection
            return true;
        }
    }
    return false;
}

GnomeSession::Result GnomeSession::run(const QString& program, const QStringList& arguments) const
{
    std::unique_ptr<QProcess> process = startClient(program, arguments, clientEnvironment());
    if (!process)
        return {};
    if (!process->waitForFinished(20000)) {
        process->kill();
        process->waitForFinished(5000);
        return {-1, QString::fromUtf8(process->readAll())};
    }
    return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
            QString::fromUtf8(process->readAll())};
}

bool GnomeSession::hasOwner(const QString& name) const
{
    return run(u"gdbus"_s, {u"call"_s, u"--session"_s, u"--dest"_s, u"org.freedesktop.DBus"_s, u"--object-path"_s,
                            u"/org/freedesktop/DBus"_s, u"--method"_s, u"org.freedesktop.DBus.NameHasOwner"_s, name})
        .output.contains(u"true"_s);
}
