#pragma once

#include <QStringList>

// The lines a logged text becomes: it is split at every CR LF or LF.
QStringList logLines(const QString& text);
