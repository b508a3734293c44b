#pragma once

#include <QString>
#include <QStringView>

// The uuid of the extension's form that a GNOME Shell of `shellVersion` loads:
// the shell's ShellVersion ("43.9", "45.rc", "3.38.4") or what `gnome-shell
// --version` prints ("GNOME Shell 48.2"). The `imports` script below the first
// release that loads ES modules, else the module; a version that names no
// release (empty, unreadable) gets the module, the form of every shell since 45.
QString shellExtensionUuid(QStringView shellVersion);
