#include "download/tool_command.h"

#include "download/argument_quoting.h"

ToolCommandBuilder::ToolCommandBuilder(const QString& program)
{
    m_command.program = program;
    m_command.commandLine = quoteArgument(program);
}

ToolCommandBuilder& ToolCommandBuilder::option(QStringView option)
{
    // The tools' options are constants of this program: a blank or a quote in
    // one would make the line show something else than the tool gets.
    Q_ASSERT(!option.isEmpty() && !option.contains(u' ') && !option.contains(u'"'));
    m_command.arguments.append(option.toString());
    m_command.commandLine += u' ';
    m_command.commandLine += option;
    return *this;
}

ToolCommandBuilder& ToolCommandBuilder::option(QStringView option, const QString& value)
{
    return this->option(option).value(value);
}

ToolCommandBuilder& ToolCommandBuilder::value(const QString& value)
{
    m_command.arguments.append(value);
    m_command.commandLine += u' ' + quoteArgument(value);
    return *this;
}

ToolCommandBuilder& ToolCommandBuilder::joined(QStringView prefix, const QString& value)
{
    Q_ASSERT(!prefix.contains(u' ') && !prefix.contains(u'"'));
    m_command.arguments.append(prefix.toString() + value);
    m_command.commandLine += u' ';
    m_command.commandLine += prefix;
    m_command.commandLine += quoteArgument(value);
    return *this;
}
