// The line splitter over any output, read in pieces of any size: the finished
// lines are those of a plain reading of the whole output (CR, LF and CR LF end a
// line, NUL is dropped), whatever the pieces; an unfinished line's text is the
// beginning of the line it belongs to; and the lines put together give the
// output without its line ends. Built as a libFuzzer target with Clang
// (KOVINTA_FUZZ) and replayed over the stored corpus as an ordinary test.

#include "fuzz_support.h"

#include <utility>

namespace {

constexpr char kTarget[] = "line splitter";

struct Reading {
    std::vector<QByteArray> lines;  // finished lines, without their ends
    QByteArray rest;                // the unfinished last line
};

Reading readWhole(QByteArrayView output)
{
    Reading reading;
    for (qsizetype i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\r' || c == '\n') {
            reading.lines.push_back(std::exchange(reading.rest, {}));
            if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n')
                ++i;
        } else if (c != '\0') {
            reading.rest += c;
        }
    }
    return reading;
}

bool isUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the sizes of the reads.
    const QByteArray output = fuzz::bytesOf(data + 1, size - 1);
    const Reading expected = readWhole(output);

    QByteArray stripped = output;
    stripped.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    const bool utf8 = isUtf8(output);

    for (const std::uint8_t seed : {std::uint8_t(0), data[0]}) {
        const std::vector<OutputLine> lines = fuzz::splitInReads(output, seed);
        std::size_t finished = 0;
        QByteArray joined;
        for (const OutputLine& line : lines) {
            const bool known = finished < expected.lines.size();
            const QByteArray& whole = known ? expected.lines[finished] : expected.rest;
            if (line.type == otEntireLine) {
                if (!known)
                    fuzz::fail(kTarget, "a line too many", line.text);
                if (line.text != QString::fromUtf8(whole))
                    fuzz::fail(kTarget, "a line differs from a reading of the whole output", line.text);
                joined += line.text.toUtf8();
                ++finished;
            } else if (isUtf8(whole) && !QString::fromUtf8(whole).startsWith(line.text)) {
                fuzz::fail(kTarget, "an unfinished line is not the beginning of its line", line.text);
            }
        }
        if (finished != expected.lines.size())
            fuzz::fail(kTarget, "a line is missing", QString::number(finished));
        // Put together with the unfinished rest, the lines of valid UTF-8 are
        // the output without line ends and NULs.
        if (utf8 && joined + expected.rest != stripped)
            fuzz::fail(kTarget, "the lines do not add up to the output");
    }
    return 0;
}
