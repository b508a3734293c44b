#include "download/tool_path.h"

#include <QDir>
#include <QStandardPaths>

QString resolveToolPath(const QString& setting, const QString& programDir)
{
    if (!setting.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(setting);
        return found.isEmpty() ? setting : found;
    }
    if (QDir::isAbsolutePath(setting))
        return setting;
    if (programDir.isEmpty() || programDir.endsWith(QLatin1Char('/')))
        return programDir + setting;
    return programDir + QLatin1Char('/') + setting;
}
