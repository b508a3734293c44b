#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A Wayland desktop of the test's own: headless sway (no GPU, no input devices,
// no XWayland) and its clients. sway refuses to run as root, so when the test is
// root the compositor and every client run as `nobody` (setpriv), in a scratch
// folder that user owns. Everything started is stopped by process id when the
// object goes, or dies with the test process should it crash.
class WaylandSession final {
public:
    WaylandSession();
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Empty when the session can run here; else what is missing, with its package.
    static QString missingReason();
    static QString trayMissingReason();  // ... and its tray

    // With `withTray`, a session bus (dbus-daemon) and swaybar, whose tray is a
    // StatusNotifierItem host. On failure, error() says why.
    bool start(bool withTray = false);
    void stop();
    QString error() const { return m_error; }

    // A folder the session's user owns: what its clients run and write lives here.
    QString scratch() const { return m_scratch; }
    // Hands `path` (and what is below it) to the session's user.
    void giveToUser(const QString& path) const;
    QString runtimeDir() const { return m_scratch + QStringLiteral("/runtime"); }
    QString waylandDisplay() const { return m_display; }

    // The environment of a client: this display, nothing of the test's own.
    QProcessEnvironment clientEnvironment() const;
    // A client run as the session's user; null when it did not start.
    std::unique_ptr<QProcess> startClient(const QString& program, const QStringList& arguments,
                                          const QProcessEnvironment& environment) const;

    // Copies `text` as another program does (wl-copy, kept running as the
    // selection's owner until the next copy). With `pasteOnce` it ends after the
    // first read, so whether anybody read the copy shows.
    QProcess* copy(const QByteArray& text, bool pasteOnce = false);

    // The MIME types the selection offers now (wl-paste --list-types).
    QStringList selectionTypes() const;
    // A command run as the session's user; its standard output, empty on failure.
    QString output(const QString& program, const QStringList& arguments) const;

    // The window sway has focused, by title; empty when none.
    QString focusedTitle() const;
    // The titles of all windows on screen.
    QStringList titles() const;

private:
    QByteArray swayTree() const;

    QString m_scratch;
    QString m_display;
    QString m_swaySocket;
    QString m_error;
    QString m_bus;
    std::unique_ptr<QProcess> m_busDaemon;
    std::unique_ptr<QProcess> m_sway;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};
