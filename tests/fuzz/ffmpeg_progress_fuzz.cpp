// ffmpeg's progress parser over any output (its -progress blocks merged with
// its log), read in pieces, against a length the service may have given: every
// percent lies in 0..100 and only comes with a known length, the length never
// turns negative, and the panel texts keep their forms. Built as a libFuzzer
// target with Clang (KOVINTA_FUZZ) and replayed over the stored corpus as an
// ordinary test.

#include "download/ffmpeg_command.h"
#include "progress_check.h"

#include <cmath>
#include <limits>

namespace {

constexpr char kTarget[] = "ffmpeg progress";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The second byte chooses the length the service gave (0: none), from the
    // lengths a JSON answer can hold.
    static const double lengths[8] = {0, 1e-300, 0.04, 60, 3723.5, 1e9, 1e300,
                                      std::numeric_limits<double>::max()};
    const double length = lengths[data[1] % 8];
    if (length > 0 && !fuzz::isDuration(formatDuration(length)))
        fuzz::fail(kTarget, "the length given is no h:mm:ss", formatDuration(length));

    FfmpegProgressParser parser(QLocale::c(), length);
    fuzz::parseLines(QByteArrayView(data + 2, size - 2), data[0], [&](const QString& line) {
        const bool lengthKnown = parser.durationSeconds() > 0;
        const FfmpegProgressUpdate update = parser.line(line);
        fuzz::checkGauge(kTarget, update);
        if (update.gauge && !lengthKnown)
            fuzz::fail(kTarget, "a percent without a length", line);
        if (!(parser.durationSeconds() >= 0))
            fuzz::fail(kTarget, "a length below zero", line);
        if (update.downloaded && !fuzz::isMegabytes(*update.downloaded))
            fuzz::fail(kTarget, "an amount that is no megabyte figure", *update.downloaded);
        if (update.total && !fuzz::isDuration(*update.total))
            fuzz::fail(kTarget, "a length that is no h:mm:ss", *update.total);
    });
    return 0;
}
