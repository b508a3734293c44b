// The track descriptor's stream address over any body, against a plain search
// of every CDATA section as the reader documents it: the last section whose
// trimmed text is an http:// or rtmp:// address, closed by the first "]]" after
// it, with something after that. Built as a libFuzzer target with Clang
// (KOVINTA_FUZZ) and replayed over the stored corpus as an ordinary test.

#include "download/track_descriptor.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "track descriptor";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Section by section, each searched afresh: quadratic, and so only for short bodies.
QByteArray plainSearch(const QByteArray& body)
{
    QByteArray found;
    for (qsizetype at = 1; at < body.size(); ++at) {
        if (!body.mid(at).startsWith("CDATA["))
            continue;
        const qsizetype text = at + 6;
        const qsizetype close = body.indexOf("]]", text);
        if (close < 0 || close + 2 >= body.size())
            continue;
        QByteArray section = body.mid(text, close - text);
        while (!section.isEmpty() && isBlank(section.front()))
            section.remove(0, 1);
        while (!section.isEmpty() && isBlank(section.back()))
            section.chop(1);
        if (section.size() > 7 && (section.startsWith("http://") || section.startsWith("rtmp://")))
            found = section;
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body = fuzz::bytesOf(data, size);
    const TrackDescriptor descriptor = parseTrackDescriptor(body);

    if (descriptor.debugEntries.isEmpty() != body.isEmpty())
        fuzz::fail(kTarget, "debug entries without a body, or a body without them");
    const bool http = descriptor.address.startsWith(QLatin1String("http://"));
    const bool rtmp = descriptor.address.startsWith(QLatin1String("rtmp://"));
    switch (descriptor.scheme) {
    case StreamScheme::None:
        if (!descriptor.address.isEmpty())
            fuzz::fail(kTarget, "an address without a scheme", descriptor.address);
        break;
    case StreamScheme::Http:
    case StreamScheme::Rtmp:
        if (descriptor.scheme == StreamScheme::Http ? !http : !rtmp)
            fuzz::fail(kTarget, "the scheme is not the address's", descriptor.address);
        if (descriptor.address.size() <= 7 || descriptor.address.contains(QLatin1String("]]")))
            fuzz::fail(kTarget, "an address cut wrong", descriptor.address);
        break;
    }
    if (body.size() <= 4096 && descriptor.address != QString::fromUtf8(plainSearch(body)))
        fuzz::fail(kTarget, "the address differs from a plain search", descriptor.address);
    return 0;
}
