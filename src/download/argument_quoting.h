#pragma once

#include <QString>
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
