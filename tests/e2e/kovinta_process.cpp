#include "kovinta_process.h"

#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>

QString KovintaProcess::executable()
{
    return QStringLiteral(KOVINTA_BINARY_DIR "/bin/kovinta");
}

QString KovintaProcess::copyInto(const QString& prefix)
{
    const QString bin = prefix + QStringLiteral("/bin/");
    const QString shipped = prefix + QStringLiteral("/share/kovinta/");
    const bool copied = QDir().mkpath(bin) && QDir().mkpath(shipped) &&
                        QFile::copy(executable(), bin + QStringLiteral("kovinta")) &&
                        QFile::copy(QStringLiteral(KOVINTA_BINARY_DIR "/share/kovinta/languages.lng"),
                                    shipped + QStringLiteral("languages.lng"));
    return copied ? bin : QString();
}

QProcessEnvironment KovintaProcess::environment(const QString& root, bool withDisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_RUNTIME_DIR", "SESSION_MANAGER"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/.local/share"));
    QDir().mkpath(root + QStringLiteral("/home/.config"));
    if (withDisplay)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString KovintaProcess::waylandPlatformMissingReason()
{
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
    return QFile::exists(plugin) ? QString()
                                 : QStringLiteral("Qt's wayland platform is not installed (Debian package qt6-wayland)");
}

bool KovintaProcess::waitUntilCatching(qint64 pid, int signalNumber, int timeoutMs)
{
    const quint64 bit = quint64(1) << (signalNumber - 1);
    return waitUntil(
        [&] {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit))
                    return true;
            }
            return false;
        },
        timeoutMs);
}
