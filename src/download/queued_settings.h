#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct TAppSettings;

// The settings a queued download keeps from the moment it was queued: those
// that decide what it saves and how (quality, subtitles, connections, speed,
// patience with the network). The rest (the tools, the proxy, the service's
// addresses, the user agent) are this machine's and are read when it starts;
// the proxy's password never goes into the queue file.
struct QueuedSettings {
    std::uint16_t videoQuality = 0;
    bool saveSubtitles = false;
    std::uint8_t hlsConnections = 4;
    bool limitSpeed = false;
    std::int16_t speed = 0;
    std::uint8_t timeout = 0;
    std::uint8_t tries = 0;

    bool operator==(const QueuedSettings&) const = default;
};

QueuedSettings queuedSettingsOf(const TAppSettings& settings);
// `settings` with the queued ones in their place.
TAppSettings withQueuedSettings(TAppSettings settings, const QueuedSettings& queued);

// "quality=720 subtitles=1 connections=4 limit=0 speed=0 timeout=30 tries=3".
QString formatQueuedSettings(const QueuedSettings& queued);
// The inverse. A key it does not know (a newer program's) is skipped; a key
// it does know with a value out of its range, or a word that is not
// "key=value", makes it nothing. Keys not given keep their defaults.
std::optional<QueuedSettings> parseQueuedSettings(const QString& text);
