// A copied selection's offer, any list of types (the input's first line cut
// at NUL bytes) and any bytes (the rest): the type read is one offered and the
// first text type by preference; and the text of the bytes cut at
// kMaxClipboardReadBytes is takeable as a link exactly when the whole text is,
// which is what lets the monitor leave the rest unread. Built as a libFuzzer
// target with Clang (KOVINTA_FUZZ) and replayed over the stored corpus as an
// ordinary test.

#include "core/clipboard_offer.h"
#include "core/clipboard_rules.h"
#include "fuzz_support.h"

#include <algorithm>

namespace {

constexpr char kTarget[] = "clipboard offer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray typeLine = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray bytes = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    std::vector<QByteArray> offered;
    for (const QByteArray& type : typeLine.split('\0'))
        offered.push_back(type);

    static const QByteArray kPreference[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};
    const auto isOffered = [&](const QByteArray& type) {
        return std::find(offered.begin(), offered.end(), type) != offered.end();
    };
    const auto first = std::find_if(std::begin(kPreference), std::end(kPreference), isOffered);
    const std::optional<QByteArray> type = clipboardTextType(offered);
    if (first == std::end(kPreference) ? type.has_value() : type != *first)
        fuzz::fail(kTarget, "a type other than the first text type offered", QString::fromUtf8(type.value_or("none")));

    for (const QByteArray& each : kPreference) {
        const QString whole = clipboardBytesText(bytes, each);
        const QString read = clipboardBytesText(bytes.left(kMaxClipboardReadBytes), each);
        if (clipboardTextTakeable(whole) != clipboardTextTakeable(read))
            fuzz::fail(kTarget, "the unread rest changes whether the text is takeable",
                       QString::fromLatin1(each) + u' ' + QString::number(whole.size()) + u' ' + QString::number(read.size()));
        if (bytes.size() <= kMaxClipboardReadBytes && read != whole)
            fuzz::fail(kTarget, "a text within the cap read otherwise");
    }
    return 0;
}
