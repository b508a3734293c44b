#pragma once

#include <QString>

#include <cstdint>

// The port typed into the Proxy page: up to five decimal digits and nothing else,
// at most 65535. Anything else (the empty text included) gives 0, which means no
// port.
std::uint16_t checkedProxyPort(const QString& text);
