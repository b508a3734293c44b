#pragma once

#include "core/messages.h"

#include <QStringList>

#include <optional>

struct HlsVariant;

// A log message with its arguments.
struct LogMessage {
    Msg id;
    QStringList arguments;
};

// The line that names the variant of a master playlist being saved: its
// picture size and its bandwidth in Mbit/s with one decimal, either left out
// when the playlist does not give it. Nothing when it gives neither.
std::optional<LogMessage> variantMessage(const HlsVariant& variant);
