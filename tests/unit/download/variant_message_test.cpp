#include "download/variant_message.h"

#include "core/logger.h"
#include "download/hls_playlist.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

QString shown(const HlsVariant& variant, bool russian)
{
    const std::optional<LogMessage> message = variantMessage(variant);
    if (!message)
        return u"(none)"_s;
    const Logger logger([russian] { return russian; }, [] { return false; });
    return logger.messageText(message->id, message->arguments);
}

TEST(VariantMessage, SizeAndBandwidthInEachLanguage)
{
    const struct {
        int width;
        int height;
        qint64 bandwidth;
        const char* english;
        const char16_t* russian;
    } cases[] = {
        {1280, 720, 2400000, "[HLS] 1280x720, 2.4 Mbit/s", u"[HLS] 1280x720, 2,4 Мбит/с"},
        // One decimal, rounded half up; a carry reaches the whole part.
        {640, 360, 2449999, "[HLS] 640x360, 2.4 Mbit/s", u"[HLS] 640x360, 2,4 Мбит/с"},
        {640, 360, 2450000, "[HLS] 640x360, 2.5 Mbit/s", u"[HLS] 640x360, 2,5 Мбит/с"},
        {256, 144, 960000, "[HLS] 256x144, 1.0 Mbit/s", u"[HLS] 256x144, 1,0 Мбит/с"},
        {256, 144, 40000, "[HLS] 256x144, 0.0 Mbit/s", u"[HLS] 256x144, 0,0 Мбит/с"},
        {3840, 2160, 16123456, "[HLS] 3840x2160, 16.1 Mbit/s", u"[HLS] 3840x2160, 16,1 Мбит/с"},
        // No RESOLUTION: the size is left out; no BANDWIDTH: the rate is.
        {0, 0, 2400000, "[HLS] 2.4 Mbit/s", u"[HLS] 2,4 Мбит/с"},
        {1280, 720, 0, "[HLS] 1280x720", u"[HLS] 1280x720"},
        {0, 0, 0, "(none)", u"(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        HlsVariant variant;
        variant.width = c.width;
        variant.height = c.height;
        variant.bandwidth = c.bandwidth;
        EXPECT_EQ(shown(variant, false), QString::fromLatin1(c.english));
        EXPECT_EQ(shown(variant, true), QString::fromUtf16(c.russian));
    }
}

}  // namespace
