#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The real kovinta executable, started with a private configuration folder.
struct KovintaProcess {
    static QString executable();
    // A copy of the executable in `prefix`/bin/ with the shipped languages in
    // `prefix`/share/kovinta/, where the test's user may run it; its bin/
    // folder, or empty when the copy failed.
    static QString copyInto(const QString& prefix);

    // A process environment whose HOME and XDG folders lie below `root`, on the
    // offscreen platform unless `withDisplay` is false (then no display at all).
    static QProcessEnvironment environment(const QString& root, bool withDisplay = true);

    // Empty when Qt's Wayland platform is installed; else the package that holds it.
    static QString waylandPlatformMissingReason();

    // True once the process has installed its handler for `signalNumber` (read
    // from /proc), that is, once start-up is over.
    static bool waitUntilCatching(qint64 pid, int signalNumber, int timeoutMs = 20000);
};
