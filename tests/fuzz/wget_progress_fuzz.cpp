// wget's progress parser over any output, read in pieces: every percent lies in
// 0..100, the amounts are megabyte figures, and the locale changes only how
// those figures are written. Built as a libFuzzer target with Clang
// (KOVINTA_FUZZ) and replayed over the stored corpus as an ordinary test.

#include "progress_check.h"

namespace {

constexpr char kTarget[] = "wget progress";

void checkFigure(const std::optional<QString>& c, const std::optional<QString>& german)
{
    if (c.has_value() != german.has_value())
        fuzz::fail(kTarget, "the locale decided whether a figure is shown", c.value_or(german.value_or(QString())));
    if (c && !fuzz::isMegabytes(*c))
        fuzz::fail(kTarget, "a figure that is no megabyte figure", *c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ToolOutputParser c(QLocale::c());
    ToolOutputParser german{QLocale(QLocale::German)};
    fuzz::parseLines(QByteArrayView(data + 1, size - 1), data[0], [&](const QString& line) {
        const ProgressUpdate update = c.wgetLine(line);
        const ProgressUpdate other = german.wgetLine(line);
        fuzz::checkGauge(kTarget, update);
        if (update.gauge != other.gauge)
            fuzz::fail(kTarget, "the locale changed the percent", line);
        checkFigure(update.downloaded, other.downloaded);
        checkFigure(update.total, other.total);
    });
    return 0;
}
