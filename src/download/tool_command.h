#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// A console tool to run: the program and its arguments, each handed to the tool
// as it stands (no shell, never split again), and the same command as one line
// for the debug log and for the message that names a tool that cannot be started.
struct ToolCommand {
    QString program;
    QStringList arguments;
    // The program and every value in double quotes (argument_quoting.h), the tool's
    // own options bare, one blank between pieces. Only ever shown.
    QString commandLine;
};

// Builds a ToolCommand and its line from the same pieces, so that the line shows
// exactly what the tool gets.
class ToolCommandBuilder final {
public:
    explicit ToolCommandBuilder(const QString& program);

    // One of the tool's own options ("-c", "--live"): one argument, bare in the line.
    ToolCommandBuilder& option(QStringView option);
    // An option and its value: two arguments, the value quoted in the line.
    ToolCommandBuilder& option(QStringView option, const QString& value);
    // A value of any content (a path, an address, a setting): one argument, quoted in the line.
    ToolCommandBuilder& value(const QString& value);
    // An option and its value in one argument, as "--limit-rate=" takes it: the
    // prefix bare and the value quoted in the line.
    ToolCommandBuilder& joined(QStringView prefix, const QString& value);

    const ToolCommand& command() const { return m_command; }

private:
    ToolCommand m_command;
};
