#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A GNOME desktop of the test's own: headless GNOME Shell on Wayland (a virtual
// monitor, Xwayland started when an X client comes), its own session bus, and
// logind played by python3-dbusmock on a private system bus. As sway does,
// the shell and every client run as `nobody` (setpriv) when the test is root,
// in a scratch folder that user owns. Settings are kept in a key file
// (GSETTINGS_BACKEND=keyfile), so that no settings service runs. Everything
// started is stopped by process id when the object goes, and what those
// processes started in turn (Xwayland) is stopped by its id too.
class GnomeSession final {
public:
    GnomeSession();
    ~GnomeSession();
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    // Empty when the session can run here; else what is missing, with its package.
    static QString missingReason();

    // `dataDir`: a folder added to XDG_DATA_DIRS (the install tree's share/,
    // holding gnome-shell/extensions/<uuid>); `enabledExtensions`: the uuids
    // written to org.gnome.shell enabled-extensions with gsettings before the
    // shell starts, or none. True once the shell owns org.gnome.Shell; on
    // failure error() says why.
    bool start(const QString& dataDir, const QStringList& enabledExtensions);
    // The shell's release as `gnome-shell --version` prints it ("GNOME Shell 43.9").
    static QString shellVersion();
    void stop();
    QString error() const { return m_error; }

    QString scratch() const { return m_scratch; }
    QString runtimeDir() const { return m_scratch + QStringLiteral("/runtime"); }
    void giveToUser(const QString& path) const;

    // A client's environment: the shell's Wayland display and session bus,
    // nothing of the test's own (no DISPLAY).
    QProcessEnvironment clientEnvironment() const;
    // ... and the shell's Xwayland as DISPLAY with its Xauthority file.
    QProcessEnvironment x11ClientEnvironment() const;
    // A client run as the session's user; null when it did not start.
    std::unique_ptr<QProcess> startClient(const QString& program, const QStringList& arguments,
                                          const QProcessEnvironment& environment) const;

    // Copies `text` as an X11 program does, through the shell's Xwayland
    // (xclip, kept running as the selection's owner until stop()).
    bool copyFromX11(const QByteArray& text);

    struct Result {
        int exitCode = -1;
        QString output;  // standard output and error
    };
    // A command run as the session's user, for at most 20 seconds.
    Result run(const QString& program, const QStringList& arguments) const;
    // Whether `name` has an owner on the session bus.
    bool hasOwner(const QString& name) const;

private:
    bool startBuses();
    bool findXwayland();

    QString m_scratch;
    QString m_error;
    QString m_xDisplay;
    QString m_xAuthority;
    std::unique_ptr<QProcess> m_systemBus;
    std::unique_ptr<QProcess> m_logind;
    std::unique_ptr<QProcess> m_sessionBus;
    std::unique_ptr<QProcess> m_shell;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};
