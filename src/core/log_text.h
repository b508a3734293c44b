#pragma once

#include <QStringList>

// The lines a logged text becomes: it is split at every CR LF or LF.
QStringList logLines(const QString& text);

// What an error line of the log says without its tag: "[Error] File is not
// found on remote server." gives "File is not found on remote server.", in
// either language and for a critical error too. Empty for any other line.
QString errorReason(const QString& line);
