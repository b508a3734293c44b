#include "app/link_file.h"

#include "core/read_limits.h"
#include "download/link_batch.h"

#include <QFile>

LinkFileRead readLinkFile(const QString& path, FILE* standardInput)
{
    LinkFileRead read;
    const bool fromInput = path == QLatin1String("-");
    const QString name = fromInput ? QStringLiteral("the standard input") : path;
    QFile file(path);
    const bool opened = fromInput ? file.open(standardInput, QIODevice::ReadOnly)
                                  : file.open(QIODevice::ReadOnly);
    if (!opened) {
        read.error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
        return read;
    }
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            read.error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
            return read;
        }
        if (got == 0)
            break;
        if (bytes.size() + got > kMaxLinkFileBytes) {
            read.error = QStringLiteral("%1 is larger than %2 bytes").arg(name).arg(kMaxLinkFileBytes);
            return read;
        }
        bytes.append(chunk, got);
    }
    read.links = linkListLines(QString::fromUtf8(bytes));
    return read;
}
