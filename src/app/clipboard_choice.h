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
    bool runOnXcb = false;          // QT_QPA_PLATFORM=kXcbOrWayland before the application starts
    std::optional<Msg> note = {};   // logged once at start-up
};

// XWayland first, for its clipboard; should the X server refuse the program
// (no Xauthority, say), Qt goes on with the Wayland display rather than abort.
inline constexpr char kXcbOrWayland[] = "xcb;wayland";

ClipboardChoice chooseClipboard(const DisplaySession& session, WaylandClipboardState wayland);

// GNOME Shell, asked once the application exists (the session bus needs it).
struct ShellState {
    bool shellOnBus = false;                 // org.gnome.Shell has an owner on the session bus
    std::optional<uint> extensionVersion;    // what Kovinta's extension answered, if it did
    QString shellVersion = {};               // the shell's ShellVersion ("43.9"), when it was asked
};

struct ShellChoice {
    bool useExtension = false;       // copies come from the extension, whatever the platform
    std::optional<Msg> note = {};    // replaces the note chosen before, when set
    QStringList noteArguments = {};  // ... with these arguments
};

// The extension sees every copy on the desktop; it is taken wherever the shell
// runs and it answers, unless the compositor's data control already does.
// Without it GNOME shows copies to the focused window at most: the note says
// how to enable it, naming the form of the extension that this shell loads.
ShellChoice chooseShellClipboard(const ClipboardChoice& before, const ShellState& shell);
