#pragma once

// The properties every progress update of a tool's output has, whatever the
// output: a percent within 0..100 and panel texts of the display's forms.

#include "download/tool_output.h"
#include "fuzz_support.h"

#include <QRegularExpression>

namespace fuzz {

// A megabyte figure under the C locale: "0.00 MB", "1,234.50 MB", never negative.
inline bool isMegabytes(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^ *\d{1,3}(,\d{3})*\.\d\d MB$)"));
    return form.match(text).hasMatch();
}

// A length as formatDuration gives it: "1:02:03".
inline bool isDuration(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\d+:[0-5]\d:[0-5]\d$)"));
    return form.match(text).hasMatch();
}

inline void checkGauge(const char* target, const ProgressUpdate& update)
{
    if (update.gauge && (*update.gauge < 0 || *update.gauge > 100))
        fail(target, "a percent outside 0..100", QString::number(*update.gauge));
}

// Every finished line of `output` (read in pieces chosen by `seed`) through
// `parse`, as the download display hands them over; the unfinished ones are
// not parsed.
template <typename Parse>
void parseLines(QByteArrayView output, std::uint8_t seed, Parse parse)
{
    for (const OutputLine& line : splitInReads(output, seed))
        if (line.type == otEntireLine)
            parse(line.text);
}

}  // namespace fuzz
