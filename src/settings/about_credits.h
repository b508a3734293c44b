#pragma once

#include <QString>

// The About page names the versions of wget and rtmpdump that are installed, read
// from what each tool prints about itself.

// The version after the tool's name in its output ("GNU Wget 1.21.3 built on
// linux-gnu." gives "1.21.3" for "wget", "RTMPDump v2.4" gives "2.4" for
// "rtmpdump"); empty when the output names no version.
QString toolVersionFromOutput(const QString& output, const QString& tool);

// A credit line with `version` in place of the version written after the tool's
// name ("GNU Wget 1.21: GNU GPL ..." becomes "GNU Wget 1.21.3: GNU GPL ...").
// A line that does not name the tool with a version after it is left as it is,
// as is every line when `version` is empty.
QString creditWithVersion(const QString& line, const QString& tool, const QString& version);
