#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// A file of links for `kovinta --download -i FILE`, as wget's --input-file
// reads one: a link a line, blank lines and lines beginning with '#' skipped.
struct LinkFileRead {
    QStringList links;
    QString error;  // why it could not be read, naming it; empty when it was
};
// `path` "-" reads `standardInput`. At most kMaxLinkFileBytes (read_limits.h)
// are read: a larger file is an error, not cut.
LinkFileRead readLinkFile(const QString& path, FILE* standardInput = stdin);
