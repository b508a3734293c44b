// rtmpdump's progress parser over any output, read in pieces: every percent
// lies in 0..100 and comes with the amount, which is text of the line. Built as
// a libFuzzer target with Clang (KOVINTA_FUZZ) and replayed over the stored
// corpus as an ordinary test.

#include "progress_check.h"

namespace {

constexpr char kTarget[] = "rtmpdump progress";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ToolOutputParser parser(QLocale::c());
    fuzz::parseLines(QByteArrayView(data + 1, size - 1), data[0], [&](const QString& line) {
        const ProgressUpdate update = parser.rtmpdumpLine(line);
        fuzz::checkGauge(kTarget, update);
        if (update.gauge.has_value() != update.downloaded.has_value())
            fuzz::fail(kTarget, "a percent without its amount, or an amount without its percent", line);
        if (update.downloaded && (update.downloaded->isEmpty() || !line.startsWith(*update.downloaded)))
            fuzz::fail(kTarget, "the amount is not the beginning of the line", line);
        if (update.total)
            fuzz::fail(kTarget, "rtmpdump's output gave a total", line);
    });
    return 0;
}
