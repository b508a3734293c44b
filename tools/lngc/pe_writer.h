#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Writes a PE32 DLL that holds nothing but RCDATA resources, one per name, as
// Windows resource compilers lay them out: names upper case and sorted, each
// with one language entry (neutral). Nothing varies between runs (no time
// stamp), so a build gives the same bytes each time.
QByteArray writeResourceModule(const QMap<QString, QByteArray>& rcData);
