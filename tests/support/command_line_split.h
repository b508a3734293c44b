#pragma once

#include <QStringList>
#include <QStringView>

// The tests' reading of a tool's command line (download/argument_quoting.h):
// splits it back into its arguments, so a test can compare the line the log
// shows with the arguments the tool gets. Blanks and tabs outside quotes
// separate arguments; 2n backslashes before a quote give n and the quote opens
// or closes quoting, 2n+1 give n and a literal quote; "" inside quotes is a
// literal quote. The program name follows the same rule as the arguments.
QStringList splitCommandLine(QStringView commandLine);
