// The title of a track-info page over any bytes: a title found is text of the
// page and only found once the page's title element has ended; an expression
// engine that gives up says so with an AppError, which the lookup logs. Built as
// a libFuzzer target with Clang (KOVINTA_FUZZ) and replayed over the stored
// corpus as an ordinary test.

#include "core/app_error.h"
#include "fuzz_support.h"
#include "naming/title_lookup.h"

namespace {

constexpr char kTarget[] = "page title";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray page = fuzz::bytesOf(data, size);
    QString title;
    try {
        title = pageTitle(page);
    } catch (const AppError&) {
        return 0;
    }
    if (!title.isEmpty()) {
        if (!QString::fromUtf8(page).contains(title))
            fuzz::fail(kTarget, "a title that is not text of the page", title);
        if (!titleElementArrived(page))
            fuzz::fail(kTarget, "a title before the end of the title element", title);
    }
    return 0;
}
