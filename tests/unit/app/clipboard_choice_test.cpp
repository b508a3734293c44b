// Which clipboard the window watches, by the desktop it starts on.
#include "app/clipboard_choice.h"
#include "core/shell_caller.h"
#include "core/shell_extension.h"
#include "core/shell_extension_uuid.h"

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

TEST(ShellClipboardChoice, TheNoteNamesTheFormOfTheExtensionThatTheRunningShellLoads)
{
    const ClipboardChoice gnomeWayland{ClipboardSource::Qt, true, Msg::ClipboardFocusedOnly};
    const QString imports = QStringLiteral(KOVINTA_SHELL_EXTENSION_IMPORTS_UUID);
    const QString modules = QStringLiteral(KOVINTA_SHELL_EXTENSION_MODULES_UUID);
    struct Case {
        ShellState shell;
        QString uuid;
    };
    const Case cases[] = {
        {{true, {}, QStringLiteral("43.9")}, imports},
        {{true, {}, QStringLiteral("48.2")}, modules},
        // An extension too old for the calls: enabled already, but the form named is still the one that fits.
        {{true, 0, QStringLiteral("44.1")}, imports},
        {{true, {}, QString()}, modules},
    };
    for (const Case& c : cases) {
        const ShellChoice got = chooseShellClipboard(gnomeWayland, c.shell);
        EXPECT_EQ(got.note, Msg::ClipboardShellExtensionOff) << c.shell.shellVersion.toStdString();
        EXPECT_EQ(got.noteArguments, QStringList{c.uuid}) << c.shell.shellVersion.toStdString();
    }
    // Where the extension answers, no note and nothing to name.
    EXPECT_TRUE(chooseShellClipboard(gnomeWayland, {true, 1, QStringLiteral("43.9")}).noteArguments.isEmpty());
}

TEST(ShellExtensionUuid, EachGnomeShellGetsTheFormItLoads)
{
    const QString imports = QStringLiteral(KOVINTA_SHELL_EXTENSION_IMPORTS_UUID);
    const QString modules = QStringLiteral(KOVINTA_SHELL_EXTENSION_MODULES_UUID);
    // The script keeps the extension's first uuid: users who enabled it on GNOME 43 keep it.
    EXPECT_EQ(imports, QStringLiteral("kovinta-clipboard@kovinta.github.io"));
    EXPECT_NE(imports, modules);
    struct Case {
        const char* version;
        QString uuid;
    };
    const Case cases[] = {
        // The ShellVersion property as each release tells it.
        {"43.9", imports},
        {"44.0", imports},
        {"44.beta", imports},
        {"45.rc", modules},
        {"45.0", modules},
        {"46.2", modules},
        {"47.4", modules},
        {"48.1", modules},
        {"49.alpha", modules},
        {"50.0", modules},
        // Past the releases checked: only a module can run there.
        {"51.0", modules},
        {"100.1", modules},
        // Releases older than both forms name: the script is the nearer.
        {"42.5", imports},
        {"3.38.4", imports},
        // What `gnome-shell --version` prints.
        {"GNOME Shell 43.9", imports},
        {"GNOME Shell 48.2\n", modules},
        // Nothing to tell the release by: today's form.
        {"", modules},
        {"unknown", modules},
        {"99999999999999999999", modules},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shellExtensionUuid(QString::fromLatin1(c.version)), c.uuid) << c.version;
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
