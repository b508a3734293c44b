#include "settings/autostart.h"

#include "core/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString Autostart_entry_path()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/kovinta.desktop");
}

QString desktopExecArgument(const QString& argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 2);
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    QString escaped;
    escaped.reserve(quoted.size() + 8);
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('%'))
            escaped += QStringLiteral("%%");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString Autostart_entry_text(const QString& executablePath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kovinta\n"
                          "Comment=Save RuTube videos\n"
                          "Exec=") +
           desktopExecArgument(executablePath) +
           QStringLiteral(" --tray\n"
                          "Icon=kovinta\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
}

bool Write_autostart_entry(const QString& executablePath)
{
    const QString path = Autostart_entry_path();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return writeWholeFile(path, Autostart_entry_text(executablePath).toUtf8()).isEmpty();
}

bool Delete_autostart_entry()
{
    const QString path = Autostart_entry_path();
    return !QFileInfo::exists(path) || QFile::remove(path);
}
