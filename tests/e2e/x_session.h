#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// An X display of the test's own (Xvfb), a tray host on it when asked (trayer),
// and the X tools that play another program there: xclip copies, xdotool finds
// windows and clicks. Everything it starts is stopped by process id when the
// object goes, or dies with the test process should it crash.
class XSession final {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty when every tool is installed; else what is missing, with its package.
    static QString missingReason();

    bool startServer();    // Xvfb on a free display
    bool startTrayHost();  // trayer; true once its panel is on screen
    void stopTrayHost();   // and the last copy's owner
    void stop();
    QString display() const { return m_display; }  // ":N"

    // Puts `text` on the CLIPBOARD selection as another program would; the
    // previous copy's owner goes.
    bool copy(const QString& text);

    // An X tool run on the display; its standard output, empty on failure.
    QString run(const QString& program, const QStringList& arguments) const;
    // The ids of the viewable windows of process `pid` (xdotool search).
    QStringList viewableWindows(qint64 pid) const;
    QString windowName(const QString& window) const;
    // x, y, width, height on the screen; empty when unknown.
    QList<int> windowGeometry(const QString& window) const;
    // A left click at a point of the screen, by the pointer.
    bool clickAt(int x, int y) const;

private:
    std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments) const;

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_trayHost;
    std::unique_ptr<QProcess> m_clip;
    QString m_display;
};
