#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// A tool's command is shown as one line (tool_command.h), each value in double
// quotes and escaped by the Windows rule for one argument (the CommandLineToArgvW
// / MSVC runtime rule), so that whatever a value holds (quotes, backslashes,
// blanks, a leading dash) the line reads back as the same arguments. The tool
// itself gets its arguments as a list: the line is never split to start it.

// `value` in double quotes: every double quote gets a backslash before it, and a
// run of backslashes is doubled where it stands before a double quote or at the
// end; other backslashes stay single.
QString quoteArgument(QStringView value);

// The inverse: splits a command line into its arguments. Blanks and tabs outside
// quotes separate arguments; 2n backslashes before a quote give n and the quote
// opens or closes quoting, 2n+1 give n and a literal quote; "" inside quotes is a
// literal quote. The program name follows the same rule as the arguments.
QStringList splitCommandLine(QStringView commandLine);
