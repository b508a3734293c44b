#include "download/partial_folder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The segment downloader's names: "00000.ts", "00001.ts", ...
const QString kSegmentPattern = QStringLiteral("[0-9][0-9][0-9][0-9][0-9]*.ts");
const QString kOutput = QStringLiteral("video.mp4");

}  // namespace

QString partialFolderOutput(const QString& folder)
{
    return folder + QLatin1Char('/') + kOutput;
}

QString partialFolderLinkFile()
{
    return QStringLiteral("link");
}

QString coverFileName(const QString& extension)
{
    return extension == QLatin1String("png") ? QStringLiteral("cover.png") : QStringLiteral("cover.jpg");
}

bool partialFolderHoldsData(const QString& folder)
{
    return !QDir(folder)
                .entryList({kSegmentPattern, kOutput}, QDir::Files)
                .isEmpty();
}

void clearPartialFolder(const QString& folder, bool everything)
{
    QStringList ours{kSegmentPattern, QStringLiteral("*.tmp"), QStringLiteral("manifest"),
                     QStringLiteral("local.m3u8"),
                     QStringLiteral("cover.jpg"), QStringLiteral("cover.png")};
    if (everything)
        ours << kOutput << partialFolderLinkFile();
    QDir dir(folder);
    for (const QString& name : dir.entryList(ours, QDir::Files | QDir::Hidden))
        dir.remove(name);
}

bool isFolderOfThisUserAlone(const QString& folder)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
