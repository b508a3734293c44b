#include "download/partial_folder.h"

#include <QDir>

QString partialFolderOutput(const QString& folder)
{
    return folder + QStringLiteral("/video.mp4");
}

QString partialFolderLinkFile()
{
    return QStringLiteral("link");
}

bool partialFolderHoldsData(const QString& folder)
{
    return !QDir(folder)
                .entryList({QStringLiteral("[0-9][0-9][0-9][0-9][0-9]*.ts"), QStringLiteral("video.mp4")}, QDir::Files)
                .isEmpty();
}

void clearPartialFolder(const QString& folder, bool everything)
{
    QStringList ours{QStringLiteral("[0-9][0-9][0-9][0-9][0-9]*.ts"), QStringLiteral("*.tmp"),
                     QStringLiteral("manifest"), QStringLiteral("local.m3u8")};
    if (everything)
        ours << QStringLiteral("video.mp4") << partialFolderLinkFile();
    QDir dir(folder);
    for (const QString& name : dir.entryList(ours, QDir::Files | QDir::Hidden))
        dir.remove(name);
}
