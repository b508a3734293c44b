#include "core/logger.h"

#include "core/log_text.h"

Logger::Logger(std::function<bool()> russian, std::function<bool()> debugMode, QObject* parent)
    : QObject(parent), m_russian(std::move(russian)), m_debugMode(std::move(debugMode))
{
}

QString Logger::messageText(Msg id, const QStringList& arguments) const
{
    QString text = ::messageText(id, m_russian && m_russian());
    for (const QString& argument : arguments)
        text = text.arg(argument);
    return text;
}

void Logger::message(Msg id, const QStringList& arguments)
{
    text(messageText(id, arguments));
}

void Logger::text(const QString& text)
{
    for (const QString& each : logLines(text))
        Q_EMIT line(each);
}

void Logger::debug(const QString& text)
{
    if (m_debugMode && m_debugMode())
        this->text(QStringLiteral("DEBUG: ") + text);
}
