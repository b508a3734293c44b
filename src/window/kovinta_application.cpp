#include "window/kovinta_application.h"

#include "core/exception_guard.h"
#include "core/version.h"

#include <cstdio>

KovintaApplication::KovintaApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kovinta"));
    // No display name: Qt would append it to every window title ("Kovinta 0.1.9b
    // — Kovinta" on X11); the window's caption already names the program.
    setApplicationVersion(QStringLiteral(KOVINTA_VERSION));
    setDesktopFileName(QStringLiteral("kovinta"));
    setQuitOnLastWindowClosed(false);  // the program lives on in the tray
}

bool KovintaApplication::notify(QObject* receiver, QEvent* event)
{
    return catchingExceptions(
        [&] { return QApplication::notify(receiver, event); }, [this](const QString& message) { report(message); },
        false);
}

void KovintaApplication::report(const QString& message)
{
    if (m_handler)
        m_handler(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
