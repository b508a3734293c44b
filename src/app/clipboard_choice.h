#pragma once

#include "core/messages.h"

#include <QStringList>

#include <optional>

// How the window watches the clipboard, decided before the Qt application exists
// (the platform can only be chosen then).

// The desktop as the environment describes it.
struct DisplaySession {
    bool wayland = false;         // WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland
    bool x11Display = false;      // DISPLAY set: an X server, or XWayland on a Wayland desktop
    bool platformForced = false;  // QT_QPA_PLATFORM set, or -platform among the arguments

    static DisplaySession fromEnvironment(const QStringList& arguments);
};

// What the compositor said when asked (a Wayland session only).
enum class WaylandClipboardState { Ready, NoDataControl, NoConnection };

enum class ClipboardSource {
    Qt,           // QClipboard: all copies on X11; focused-only through XWayland
    DataControl,  // the compositor's data control: all copies, focused or not
    Unwatched,    // nothing to watch: the monitor's failed state
};

struct ClipboardChoice {
    ClipboardSource source = ClipboardSource::Qt;
    bool runOnXcb = false;          // QT_QPA_PLATFORM=xcb before the application starts
    std::optional<Msg> note = {};   // logged once at start-up
};

ClipboardChoice chooseClipboard(const DisplaySession& session, WaylandClipboardState wayland);
