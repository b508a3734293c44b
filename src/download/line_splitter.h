#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// How a line of a tool's output is handed over: a finished line, or the text so
// far of a line that has not ended yet (it comes again as a whole once it ends).
enum OutputType { otEntireLine, otBeginningOfLine };

struct OutputLine {
    QString text;
    OutputType type = otEntireLine;

    friend bool operator==(const OutputLine&, const OutputLine&) = default;
};

// Cuts a tool's output, as it arrives read by read, into lines. A line ends at a
// CR, a LF or a CR LF pair, also when the CR ends one read and the LF begins the
// next (rtmpdump rewrites its progress line with a bare CR; wget ends lines with
// LF). NUL bytes are dropped, empty lines are kept. When a read ends inside a
// line, that line's text from its start is handed over as otBeginningOfLine.
// Bytes are UTF-8.
class LineSplitter final {
public:
    // Appends to `out` the lines this read finishes, in order, then the
    // unfinished rest when this read added to it.
    void feed(QByteArrayView bytes, std::vector<OutputLine>& out);
    void reset();

private:
    QByteArray m_pending;      // the unfinished line, NULs already dropped
    bool m_afterCr = false;    // the last read ended in CR: a leading LF is part of that line end
};
