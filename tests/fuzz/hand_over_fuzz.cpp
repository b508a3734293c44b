// The message a later start hands to the running window, read as any bytes:
// every link it yields is one non-empty line, and the message the window would
// be handed for them reads back the same. The same bytes cut at NUL, as a
// later start's arguments, come through the hand-over in order, all but the
// empty ones and those with a line break. Built as a libFuzzer target with
// Clang (KOVINTA_FUZZ) and replayed over the stored corpus as an ordinary test.

#include "app/command_line.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "hand-over";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray request = fuzz::bytesOf(data, size);
    const HandOver handOver = parseHandOverRequest(request);
    for (const QString& link : handOver.links)
        if (link.isEmpty() || link.contains(u'\n'))
            fuzz::fail(kTarget, "a link that is not one line", link);
    // A carriage return is never sent (a peer other than this program may).
    QStringList sendable = handOver.links;
    sendable.removeIf([](const QString& link) { return link.contains(u'\r'); });
    const HandOver again = parseHandOverRequest(handOverRequest(!handOver.show, handOver.links));
    if (again.show != handOver.show || again.links != sendable)
        fuzz::fail(kTarget, "a request that does not read back", handOver.links.join(u'|'));

    QStringList candidates;
    for (const QByteArray& piece : request.split('\0'))
        candidates << QString::fromUtf8(piece);
    const bool hidden = size > 0 && data[0] % 2 == 1;
    QStringList kept;
    for (const QString& candidate : std::as_const(candidates))
        if (!candidate.isEmpty() && !candidate.contains(u'\n') && !candidate.contains(u'\r'))
            kept << candidate;
    const HandOver handed = parseHandOverRequest(handOverRequest(hidden, candidates));
    if (handed.show == hidden || handed.links != kept)
        fuzz::fail(kTarget, "the arguments do not come through the hand-over", candidates.join(u'|'));
    return 0;
}
