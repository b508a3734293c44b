// rtmpdump's output, read in pieces, as the download engine reads it: every
// percent lies in 0..100 and comes with the amount, which is text of the line;
// the closing "Download may be incomplete" percentage and the seconds and
// percentage of a progress line are finite figures, the progress line's never
// negative; and the end judged from where the output last said it was counts
// exit code 2 as complete only for a stream read to 90% or more. Built as a
// libFuzzer target with Clang (KOVINTA_FUZZ) and replayed over the stored
// corpus as an ordinary test.

#include "download/download_outcome.h"
#include "progress_check.h"

#include <cmath>

namespace {

constexpr char kTarget[] = "rtmpdump progress";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ToolOutputParser parser(QLocale::c());
    RtmpdumpPosition position;
    fuzz::parseLines(QByteArrayView(data + 1, size - 1), data[0], [&](const QString& line) {
        const ProgressUpdate update = parser.rtmpdumpLine(line);
        fuzz::checkGauge(kTarget, update);
        if (update.gauge.has_value() != update.downloaded.has_value())
            fuzz::fail(kTarget, "a percent without its amount, or an amount without its percent", line);
        if (update.downloaded && (update.downloaded->isEmpty() || !line.startsWith(*update.downloaded)))
            fuzz::fail(kTarget, "the amount is not the beginning of the line", line);
        if (update.total)
            fuzz::fail(kTarget, "rtmpdump's output gave a total", line);

        if (const std::optional<double> reached = rtmpdumpIncompletePercent(line)) {
            if (!std::isfinite(*reached))
                fuzz::fail(kTarget, "a closing percentage that is not finite", line);
            position.percent = *reached;
            return;
        }
        if (const auto secondsAndPercent = rtmpdumpSecondsAndPercent(line)) {
            const auto [seconds, percent] = *secondsAndPercent;
            if (!std::isfinite(seconds) || !std::isfinite(percent) || seconds < 0 || percent < 0)
                fuzz::fail(kTarget, "seconds or a percentage below zero or not finite", line);
            position = {percent, seconds};
        }
    });

    const bool atTheEnd = rtmpdumpReachedTheEnd(position);
    if (atTheEnd && (position.percent < 90 || position.seconds < 0))
        fuzz::fail(kTarget, "a stream short of 90% judged complete",
                   QString::number(position.percent) + u' ' + QString::number(position.seconds));
    if ((downloadOutcome(DownloadTool::Rtmpdump, 2, atTheEnd) == DownloadOutcome::Complete) != atTheEnd
        || downloadOutcome(DownloadTool::Wget, 2, atTheEnd) != DownloadOutcome::Failed)
        fuzz::fail(kTarget, "exit code 2 judged otherwise than the end reached");
    return 0;
}
