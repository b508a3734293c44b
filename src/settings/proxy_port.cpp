#include "settings/proxy_port.h"

#include "core/regex_matcher.h"

std::uint16_t checkedProxyPort(const QString& text)
{
    RegexMatcher matcher(QStringLiteral("^\\d{0,5}$"));
    matcher.setSubject(text);
    // The matcher takes no empty match, so the empty text ends here as well.
    if (!matcher.match())
        return 0;
    // The matched digits, not the text: "$" also matches before a final line break.
    bool ok = false;
    const uint port = matcher.group(0).toUInt(&ok, 10);
    return ok && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}
