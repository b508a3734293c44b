#include "download/rutube_api.h"

#include "download/json_answer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

std::optional<RutubeVideoLink> parseRutubeVideoLink(const QString& link)
{
    static const QRegularExpression expression(
        QStringLiteral(R"re(/(?:video/private|video|live/video|shorts|play/embed|video/embed|embed)/([0-9a-z]{32}|(?<=embed/)\d+)(?=[/?#]|\s*$))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = link.trimmed();
    const QRegularExpressionMatch match = expression.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    RutubeVideoLink parsed;
    parsed.id = match.captured(1).toLower();
    const QUrl url(trimmed);
    parsed.query = url.query(QUrl::FullyEncoded);
    return parsed;
}

bool RutubeVideoLink::numeric() const
{
    return !isRutubeVideoId(id);
}

bool isRutubeVideoId(const QString& id)
{
    static const QRegularExpression expression(QStringLiteral("^[0-9a-z]{32}$"));
    return expression.match(id).hasMatch();
}

namespace {

// The link's own query follows: a private video's key "p" opens every answer
// about it, not only the stream options.
QString withLinkQuery(QString url, const RutubeVideoLink& link)
{
    if (!link.query.isEmpty())
        url += u'&' + link.query;
    return url;
}

}  // namespace

QString rutubeOptionsUrl(const QString& apiPrefix, const RutubeVideoLink& link)
{
    // no_404: a refusal comes as HTTP 244 with the reason in "detail", as the
    // site's own player asks, rather than as a bare 404.
    return withLinkQuery(
        apiPrefix + QStringLiteral("play/options/") + link.id + QStringLiteral("/?format=json&no_404=true"), link);
}

QString rutubeVideoInfoUrl(const QString& apiPrefix, const RutubeVideoLink& link)
{
    return withLinkQuery(apiPrefix + QStringLiteral("video/") + link.id + QStringLiteral("/?format=json"), link);
}

namespace {

QString playlistOf(const QJsonObject& options)
{
    const QJsonObject balancer = options.value(QLatin1String("video_balancer")).toObject();
    for (auto it = balancer.begin(); it != balancer.end(); ++it) {
        const QString address = it.value().toString();
        if (isHttpAddress(address) && QUrl(address).path().endsWith(QLatin1String(".m3u8")))
            return address;
    }
    const QJsonArray live =
        options.value(QLatin1String("live_streams")).toObject().value(QLatin1String("hls")).toArray();
    for (const QJsonValue& stream : live) {
        const QString address = stream.toObject().value(QLatin1String("url")).toString();
        if (isHttpAddress(address))
            return address;
    }
    return {};
}

QList<RutubeCaption> captionsOf(const QJsonObject& options)
{
    QList<RutubeCaption> captions;
    // Anything but an array of objects with an http(s) "file" names nothing to
    // fetch: the address is handed to libcurl, which must not read local files.
    for (const QJsonValue& value : options.value(QLatin1String("captions")).toArray()) {
        const QJsonObject caption = value.toObject();
        RutubeCaption parsed;
        parsed.url = caption.value(QLatin1String("file")).toString();
        if (!isHttpAddress(parsed.url))
            continue;
        parsed.code = caption.value(QLatin1String("code")).toString();
        parsed.title = caption.value(QLatin1String("langTitle")).toString();
        captions.append(parsed);
    }
    return captions;
}

}  // namespace

QString hlsPlaylistFromOptions(const QByteArray& json)
{
    const std::optional<QJsonObject> options = parseJsonObject(json);
    return options ? playlistOf(*options) : QString();
}

std::optional<RutubeOptions> parseRutubeOptions(const QByteArray& json)
{
    const std::optional<QJsonObject> object = parseJsonObject(json);
    if (!object)
        return std::nullopt;
    RutubeOptions options;
    options.playlist = playlistOf(*object);
    const QString effective = object->value(QLatin1String("effective_video")).toString();
    if (isRutubeVideoId(effective))
        options.effectiveId = effective;
    options.captions = captionsOf(*object);
    return options;
}

RutubeVideoLink effectiveVideoLink(const RutubeVideoLink& link, const QString& effectiveId)
{
    if (effectiveId.isEmpty())
        return link;
    return {effectiveId, link.query};
}

std::optional<RutubeVideoInfo> videoInfoFromJson(const QByteArray& json)
{
    const std::optional<QJsonObject> object = parseJsonObject(json);
    if (!object)
        return std::nullopt;
    RutubeVideoInfo info;
    info.title = object->value(QLatin1String("title")).toString();
    const double duration = object->value(QLatin1String("duration")).toDouble();
    info.durationSeconds = duration > 0 ? duration : 0;
    info.author = object->value(QLatin1String("author")).toObject().value(QLatin1String("name")).toString();
    info.publishedAt = object->value(QLatin1String("publication_ts")).toString();
    info.createdAt = object->value(QLatin1String("created_ts")).toString();
    info.description = object->value(QLatin1String("description")).toString();
    // Fetched by libcurl, which must not read local files.
    const QString thumbnail = object->value(QLatin1String("thumbnail_url")).toString();
    if (isHttpAddress(thumbnail))
        info.thumbnailUrl = thumbnail;
    return info;
}
