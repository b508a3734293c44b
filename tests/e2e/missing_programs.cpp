#include "missing_programs.h"

#include <QStandardPaths>

QStringList missingPrograms(std::initializer_list<ProgramInPackage> programs)
{
    QStringList missing;
    for (const ProgramInPackage& p : programs)
        if (QStandardPaths::findExecutable(QLatin1String(p.program)).isEmpty())
            missing << QStringLiteral("%1 (Debian package %2)").arg(QLatin1String(p.program), QLatin1String(p.package));
    return missing;
}

QString notInstalledReason(const QStringList& missing)
{
    return missing.isEmpty() ? QString() : QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
}
