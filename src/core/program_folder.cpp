#include "core/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

}  // namespace

ProgramFolder ProgramFolder::locate(const QString& executableDir)
{
    ProgramFolder folder;
    const QString exeDir = withSlash(QDir::cleanPath(executableDir));
    if (QFileInfo::exists(exeDir + QStringLiteral("kovinta.ini"))) {
        folder.dir = exeDir;
        folder.portable = true;
        folder.saveDir = exeDir;
    } else {
        folder.dir = withSlash(configHome() + QStringLiteral("/kovinta"));
        QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (downloads.isEmpty())
            downloads = QDir::homePath();
        folder.saveDir = withSlash(downloads);
    }
    // An installed program finds its data in ../share/kovinta; a build tree is laid out the same way.
    folder.shippedDirs << withSlash(QDir::cleanPath(exeDir + QStringLiteral("../share/kovinta")));
#ifdef KOVINTA_DATA_DIR
    folder.shippedDirs << withSlash(QStringLiteral(KOVINTA_DATA_DIR));
#endif
    return folder;
}

QString ProgramFolder::dataFile(const QString& name) const
{
    const QString own = dir + name;
    if (QFileInfo::exists(own))
        return own;
    for (const QString& shipped : shippedDirs) {
        if (QFileInfo::exists(shipped + name))
            return shipped + name;
    }
    return own;
}

bool ProgramFolder::ensureExists() const
{
    return QDir().mkpath(dir);
}
