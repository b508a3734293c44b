#include "core/clipboard_offer.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, 3> kTextTypes = {
    "text/plain;charset=utf-8",
    "text/plain",
    "UTF8_STRING",  // X11 programs copying through XWayland
};

}  // namespace

std::optional<QByteArray> clipboardTextType(const std::vector<QByteArray>& offered)
{
    for (const char* type : kTextTypes)
        if (std::find(offered.begin(), offered.end(), QByteArray(type)) != offered.end())
            return QByteArray(type);
    return std::nullopt;
}

QString clipboardBytesText(const QByteArray& bytes, const QByteArray& type)
{
    if (type == "text/plain")
        return QString::fromLocal8Bit(bytes);
    return QString::fromUtf8(bytes);
}
