#pragma once

#include "core/clipboard_watch.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

// Copies reported by Kovinta's GNOME Shell extension: GNOME lets no program
// watch the clipboard, but the shell sees every change of its owner. The
// program owns its name on the session bus, and the extension calls
// ClipboardChanged(s) with each copied text of at most 200 characters. Calls
// from any connection but the shell's are refused and change nothing.
class ShellClipboard final : public QObject, public ClipboardWatch, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.kovinta.Kovinta.Clipboard")  // KOVINTA_BUS_INTERFACE

public:
    explicit ShellClipboard(QDBusConnection bus);
    ~ShellClipboard() override;

    // Whether the shell runs on `bus`, and the version its Kovinta extension
    // answers (a short blocking call at start-up); nothing when it does not.
    static bool shellOnBus(QDBusConnection bus);
    static std::optional<uint> extensionVersion(QDBusConnection bus);
    // The running shell's release as its ShellVersion property says ("43.9"),
    // empty when it does not answer.
    static QString shellVersion(QDBusConnection bus);

    // Exports the method and takes the program's name; false when another
    // connection has it (a second Kovinta from another folder).
    bool claim();

    bool start(std::function<void()> onChange) override;
    void stop() override;
    std::optional<QString> text() override { return m_text; }

public Q_SLOTS:
    Q_SCRIPTABLE void ClipboardChanged(const QString& text);

private:
    void release();

    QDBusConnection m_bus;
    bool m_claimed = false;
    std::function<void()> m_onChange;
    std::optional<QString> m_text;
};
