#include "core/shell_extension_uuid.h"

#include "core/shell_extension.h"

#include <optional>

namespace {

// The major release: the first run of digits ("GNOME Shell 43.9" -> 43).
std::optional<int> majorRelease(QStringView version)
{
    qsizetype start = 0;
    while (start < version.size() && !version[start].isDigit())
        ++start;
    qsizetype end = start;
    while (end < version.size() && version[end].isDigit())
        ++end;
    bool number = false;
    const int major = version.mid(start, end - start).toInt(&number);
    return number ? std::optional<int>(major) : std::nullopt;
}

}  // namespace

QString shellExtensionUuid(QStringView shellVersion)
{
    const std::optional<int> major = majorRelease(shellVersion);
    if (major && *major < KOVINTA_SHELL_EXTENSION_MODULES_SINCE)
        return QStringLiteral(KOVINTA_SHELL_EXTENSION_IMPORTS_UUID);
    return QStringLiteral(KOVINTA_SHELL_EXTENSION_MODULES_UUID);
}
