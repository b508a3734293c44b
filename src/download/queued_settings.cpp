#include "download/queued_settings.h"

#include "settings/app_settings.h"

#include <QStringList>

#include <type_traits>

namespace {

// A whole decimal number within [low, high].
std::optional<int> number(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

}  // namespace

QueuedSettings queuedSettingsOf(const TAppSettings& settings)
{
    QueuedSettings queued;
    queued.videoQuality = settings.video_quality;
    queued.saveSubtitles = settings.save_subtitles;
    queued.hlsConnections = settings.hls_connections;
    queued.limitSpeed = settings.wget_limit_speed;
    queued.speed = settings.wget_speed;
    queued.timeout = settings.timeout;
    queued.tries = settings.tries;
    return queued;
}

TAppSettings withQueuedSettings(TAppSettings settings, const QueuedSettings& queued)
{
    settings.video_quality = queued.videoQuality;
    settings.save_subtitles = queued.saveSubtitles;
    settings.hls_connections = queued.hlsConnections;
    settings.wget_limit_speed = queued.limitSpeed;
    settings.wget_speed = queued.speed;
    settings.timeout = queued.timeout;
    settings.tries = queued.tries;
    return settings;
}

QString formatQueuedSettings(const QueuedSettings& queued)
{
    return QStringLiteral("quality=%1 subtitles=%2 connections=%3 limit=%4 speed=%5 timeout=%6 tries=%7")
        .arg(queued.videoQuality)
        .arg(int(queued.saveSubtitles))
        .arg(queued.hlsConnections)
        .arg(int(queued.limitSpeed))
        .arg(queued.speed)
        .arg(queued.timeout)
        .arg(queued.tries);
}

std::optional<QueuedSettings> parseQueuedSettings(const QString& text)
{
    QueuedSettings queued;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return std::nullopt;
        const QString key = word.left(equals);
        const QString value = word.mid(equals + 1);
        const auto set = [&](auto& field, int low, int high) {
            const std::optional<int> read = number(value, low, high);
            if (read)
                field = static_cast<std::remove_reference_t<decltype(field)>>(*read);
            return read.has_value();
        };
        bool ok = true;
        if (key == QLatin1String("quality"))
            ok = set(queued.videoQuality, 0, 65535);
        else if (key == QLatin1String("subtitles"))
            ok = set(queued.saveSubtitles, 0, 1);
        else if (key == QLatin1String("connections"))
            ok = set(queued.hlsConnections, 1, 16);
        else if (key == QLatin1String("limit"))
            ok = set(queued.limitSpeed, 0, 1);
        else if (key == QLatin1String("speed"))
            ok = set(queued.speed, -32768, 32767);
        else if (key == QLatin1String("timeout"))
            ok = set(queued.timeout, 0, 255);
        else if (key == QLatin1String("tries"))
            ok = set(queued.tries, 0, 255);
        if (!ok)
            return std::nullopt;
    }
    return queued;
}
