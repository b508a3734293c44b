#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The real kovinta executable, started with a private configuration folder.
struct KovintaProcess {
    static QString executable();

    // A process environment whose HOME and XDG folders lie below `root`, on the
    // offscreen platform unless `withDisplay` is false (then no display at all).
    static QProcessEnvironment environment(const QString& root, bool withDisplay = true);

    // True once the process has installed its handler for `signalNumber` (read
    // from /proc), that is, once start-up is over.
    static bool waitUntilCatching(qint64 pid, int signalNumber, int timeoutMs = 20000);
};
