// Which clipboard the window watches, by the desktop it starts on.
#include "app/clipboard_choice.h"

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
