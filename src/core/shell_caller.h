#pragma once

#include <QString>

// Only the connection that owns GNOME Shell's name may report copies: its
// unique name, never the well-known one a caller may claim to be; nobody, when
// the shell has no owner.
inline bool callerIsShell(const QString& caller, const QString& shellOwner)
{
    return !shellOwner.isEmpty() && caller == shellOwner;
}
