#pragma once

#include <QString>

// Starting with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/kovinta.desktop) that starts the program hidden in
// the tray. Failures are not reported: the setting keeps its state either way.

// Where the entry lives.
QString Autostart_entry_path();

// The entry's text: the executable's path quoted by the Desktop Entry rules, then
// "--tray".
QString Autostart_entry_text(const QString& executablePath);

// Writes (or rewrites) the entry; false when it cannot be written.
bool Write_autostart_entry(const QString& executablePath);

// Removes the entry; a missing entry is not an error.
bool Delete_autostart_entry();

// One argument of an Exec line as the Desktop Entry rules want it: always in
// double quotes, with ", `, $ and \ escaped by a backslash, and then the string
// escaping of the file itself (every \ doubled) and "%" written as "%%".
QString desktopExecArgument(const QString& argument);
