#pragma once

#include <QString>

#include <exception>

// An error a handler lets escape on purpose: the application-level handler logs
// its message as a critical error and the program goes on.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
