#include "download/variant_message.h"

#include "download/hls_playlist.h"

#include <cmath>

std::optional<LogMessage> variantMessage(const HlsVariant& variant)
{
    const bool sized = variant.width > 0 && variant.height > 0;
    const QString size = QStringLiteral("%1x%2").arg(variant.width).arg(variant.height);
    if (variant.bandwidth <= 0) {
        if (!sized)
            return std::nullopt;
        return LogMessage{Msg::HlsVariantSize, {size}};
    }
    // Tenths of a Mbit/s, rounded: the whole part and the tenth go apart, so
    // that each language puts its own decimal separator between them.
    const auto tenths = static_cast<qint64>(std::llround(double(variant.bandwidth) / 1e5));
    const QString whole = QString::number(tenths / 10);
    const QString tenth = QString::number(tenths % 10);
    if (!sized)
        return LogMessage{Msg::HlsVariantBandwidth, {whole, tenth}};
    return LogMessage{Msg::HlsVariant, {size, whole, tenth}};
}
