// Which clipboard the window watches, by the desktop it starts on.
#include "app/clipboard_choice.h"
#include "core/shell_caller.h"

#include <gtest/gtest.h>

TEST(ClipboardChoice, EachDesktopGetsTheClipboardThatSeesMostCopies)
{
    using S = ClipboardSource;
    using W = WaylandClipboardState;
    struct Case {
        const char* desktop;
        DisplaySession session;
        W wayland;
        ClipboardChoice expected;
    };
    const Case cases[] = {
        {"X11 (Xfce)", {.x11Display = true}, W::NoConnection, {S::Qt, false, {}}},
        {"X11 with a platform chosen", {.x11Display = true, .platformForced = true}, W::NoConnection, {S::Qt}},
        {"sway, KDE, Hyprland", {.wayland = true, .x11Display = true}, W::Ready, {S::DataControl}},
        {"sway without XWayland", {.wayland = true}, W::Ready, {S::DataControl}},
        {"data control, platform chosen", {.wayland = true, .platformForced = true}, W::Ready, {S::DataControl}},
        {"GNOME", {.wayland = true, .x11Display = true}, W::NoDataControl,
         {S::Qt, true, Msg::ClipboardFocusedOnly}},
        {"GNOME, platform chosen by the user", {.wayland = true, .x11Display = true, .platformForced = true},
         W::NoDataControl, {S::Qt, false, Msg::ClipboardFocusedOnly}},
        {"GNOME without XWayland", {.wayland = true}, W::NoDataControl,
         {S::Unwatched, false, Msg::ClipboardNoDataControl}},
        {"Wayland display gone", {.wayland = true}, W::NoConnection, {S::Unwatched, false, Msg::ClipboardNoWayland}},
        {"Wayland display gone, XWayland left", {.wayland = true, .x11Display = true}, W::NoConnection,
         {S::Qt, true, Msg::ClipboardFocusedOnly}},
    };
    for (const Case& c : cases) {
        const ClipboardChoice got = chooseClipboard(c.session, c.wayland);
        EXPECT_EQ(got.source, c.expected.source) << c.desktop;
        EXPECT_EQ(got.runOnXcb, c.expected.runOnXcb) << c.desktop;
        EXPECT_EQ(got.note, c.expected.note) << c.desktop;
    }
}

TEST(ClipboardChoice, TheSessionIsReadFromTheEnvironment)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qputenv("XDG_SESSION_TYPE", "wayland");
    DisplaySession session = DisplaySession::fromEnvironment({});
    EXPECT_TRUE(session.wayland);
    EXPECT_FALSE(session.x11Display);
    EXPECT_FALSE(session.platformForced);

    qputenv("XDG_SESSION_TYPE", "x11");
    qputenv("DISPLAY", ":0");
    session = DisplaySession::fromEnvironment({QStringLiteral("-platform"), QStringLiteral("wayland")});
    EXPECT_FALSE(session.wayland);
    EXPECT_TRUE(session.x11Display);
    EXPECT_TRUE(session.platformForced);

    qputenv("WAYLAND_DISPLAY", "wayland-1");
    EXPECT_TRUE(DisplaySession::fromEnvironment({}).wayland);
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    qputenv("QT_QPA_PLATFORM", platform);
}

TEST(ShellClipboardChoice, TheExtensionIsTakenOnGnomeWhenItAnswersAndItsAbsenceIsExplained)
{
    using S = ClipboardSource;
    const ClipboardChoice x11{S::Qt};
    const ClipboardChoice gnomeWayland{S::Qt, true, Msg::ClipboardFocusedOnly};
    const ClipboardChoice gnomeNoXWayland{S::Unwatched, false, Msg::ClipboardNoDataControl};
    const ClipboardChoice dataControl{S::DataControl};
    const std::optional<uint> current = 1;
    struct Case {
        const char* desktop;
        ClipboardChoice before;
        ShellState shell;
        ShellChoice expected;
    };
    const Case cases[] = {
        {"GNOME on Wayland with the extension", gnomeWayland, {true, current}, {true, Msg::ClipboardThroughShell}},
        {"a newer extension", gnomeWayland, {true, 7}, {true, Msg::ClipboardThroughShell}},
        {"an extension older than the calls", gnomeWayland, {true, 0}, {false, Msg::ClipboardShellExtensionOff}},
        {"GNOME on Wayland, extension off", gnomeWayland, {true, {}}, {false, Msg::ClipboardShellExtensionOff}},
        {"GNOME without XWayland, extension on", gnomeNoXWayland, {true, current},
         {true, Msg::ClipboardThroughShell}},
        {"GNOME without XWayland, extension off", gnomeNoXWayland, {true, {}},
         {false, Msg::ClipboardShellExtensionOff}},
        {"GNOME on X11 with the extension", x11, {true, current}, {true, Msg::ClipboardThroughShell}},
        {"GNOME on X11 without: Qt sees all", x11, {true, {}}, {}},
        {"no shell on the bus", gnomeWayland, {false, {}}, {}},
        {"data control sees all already", dataControl, {true, current}, {}},
    };
    for (const Case& c : cases) {
        const ShellChoice got = chooseShellClipboard(c.before, c.shell);
        EXPECT_EQ(got.useExtension, c.expected.useExtension) << c.desktop;
        EXPECT_EQ(got.note, c.expected.note) << c.desktop;
    }
}

TEST(ShellClipboardChoice, OnlyTheShellsOwnConnectionIsACaller)
{
    EXPECT_TRUE(callerIsShell(QStringLiteral(":1.7"), QStringLiteral(":1.7")));
    EXPECT_FALSE(callerIsShell(QStringLiteral(":1.8"), QStringLiteral(":1.7")));
    // Without an owner nobody is the shell, not even a caller with no name.
    EXPECT_FALSE(callerIsShell(QString(), QString()));
    EXPECT_FALSE(callerIsShell(QStringLiteral(":1.7"), QString()));
    // The well-known name is no proof: only the unique name that owns it.
    EXPECT_FALSE(callerIsShell(QStringLiteral("org.gnome.Shell"), QStringLiteral(":1.7")));
}
