#pragma once

#include <QApplication>

#include <functional>

// The application object. An exception that escapes an event handler is caught
// here and handed to the window's handler, which logs it; the program goes on.
class KovintaApplication final : public QApplication {
    Q_OBJECT

public:
    KovintaApplication(int& argc, char** argv);
    void setExceptionHandler(std::function<void(const QString&)> handler) { m_handler = std::move(handler); }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const QString& message);
    std::function<void(const QString&)> m_handler;
};
