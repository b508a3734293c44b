#include "app/clipboard_choice.h"

#include "core/shell_extension.h"
#include "core/shell_extension_uuid.h"

#include <QtGlobal>

DisplaySession DisplaySession::fromEnvironment(const QStringList& arguments)
{
    DisplaySession session;
    session.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                      qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    session.platformForced =
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || arguments.contains(QLatin1String("-platform"));
    return session;
}

ClipboardChoice chooseClipboard(const DisplaySession& session, WaylandClipboardState wayland)
{
    if (!session.wayland)
        return {};
    if (wayland == WaylandClipboardState::Ready)
        return {ClipboardSource::DataControl};
    if (session.x11Display) {
        // GNOME: XWayland's clipboard follows the focused window only, but that
        // is more than nothing. A platform the user chose is kept.
        return {ClipboardSource::Qt, !session.platformForced, Msg::ClipboardFocusedOnly};
    }
    return {ClipboardSource::Unwatched, false,
            wayland == WaylandClipboardState::NoConnection ? Msg::ClipboardNoWayland : Msg::ClipboardNoDataControl};
}

ShellChoice chooseShellClipboard(const ClipboardChoice& before, const ShellState& shell)
{
    if (!shell.shellOnBus || before.source == ClipboardSource::DataControl)
        return {};
    if (shell.extensionVersion && *shell.extensionVersion >= KOVINTA_SHELL_EXTENSION_VERSION)
        return {true, Msg::ClipboardThroughShell};
    // GNOME on X11: Qt's clipboard sees every copy already.
    if (before.source == ClipboardSource::Qt && !before.note)
        return {};
    return {false, Msg::ClipboardShellExtensionOff, {shellExtensionUuid(shell.shellVersion)}};
}
