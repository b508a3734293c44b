#include "download/rutube_refusal.h"

#include "download/json_answer.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// The service's words go into the log: one line, of a sensible length.
constexpr qsizetype kMaxServiceText = 300;

QString oneLine(const QString& text)
{
    QString line;
    for (const QChar c : text)
        line += c.isSpace() || c.category() == QChar::Other_Control ? QChar(u' ') : c;
    line = line.simplified();
    if (line.size() > kMaxServiceText)
        line = line.left(kMaxServiceText - 1) + QChar(u'…');
    return line;
}

QString detailText(const QJsonValue& detail)
{
    if (detail.isString())
        return oneLine(detail.toString());
    const QJsonObject object = detail.toObject();
    for (const char* key : {"description", "title", "text", "message"}) {
        const QString text = oneLine(object.value(QLatin1String(key)).toString());
        if (!text.isEmpty())
            return text;
    }
    return {};
}

RefusalKind kindOfDetail(const QJsonValue& detail, long httpStatus)
{
    const QJsonObject object = detail.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    const QString name = object.value(QLatin1String("name")).toString();
    if (type == QLatin1String("blocking_rule"))
        return RefusalKind::Blocked;
    if (type == QLatin1String("common_subscription"))
        return RefusalKind::SubscribersOnly;
    if (name == QLatin1String("default_does_not_exists_video"))
        return RefusalKind::NoSuchVideo;
    if (type.isEmpty() && (httpStatus == 404 || httpStatus == 410))
        return RefusalKind::NoSuchVideo;
    return RefusalKind::Refused;
}

bool isRefusalStatus(long httpStatus)
{
    return httpStatus == 244 || httpStatus == 403 || httpStatus == 404 || httpStatus == 410;
}

bool nonEmpty(const QJsonValue& value)
{
    if (value.isString())
        return !value.toString().trimmed().isEmpty();
    if (value.isArray())
        return !value.toArray().isEmpty();
    if (value.isObject())
        return !value.toObject().isEmpty();
    return value.toBool();
}

}  // namespace

std::optional<VideoRefusal> refusalFromOptions(long httpStatus, const QByteArray& body)
{
    const std::optional<QJsonObject> object = parseJsonObject(body);
    if (isRefusalStatus(httpStatus)) {
        if (!object || !object->contains(QLatin1String("detail")))
            return std::nullopt;  // not the service's refusal: a proxy's page, a server's error
        const QJsonValue detail = object->value(QLatin1String("detail"));
        return VideoRefusal{kindOfDetail(detail, httpStatus), detailText(detail), {}};
    }
    if (object && object->value(QLatin1String("has_video")) == QJsonValue(false))
        return VideoRefusal{RefusalKind::NoVideo, {}, {}};
    return std::nullopt;
}

std::optional<VideoRefusal> refusalFromVideo(const QJsonObject& video, const QDateTime& now)
{
    // The most telling first: a video still to come is neither paid nor free yet.
    const QJsonValue future = video.value(QLatin1String("future_publication"));
    if (future.isString()) {
        QDateTime when = QDateTime::fromString(future.toString(), Qt::ISODateWithMs);
        if (when.isValid() && when.timeSpec() == Qt::LocalTime)
            when.setTimeSpec(Qt::UTC);  // the service writes UTC without saying so
        if (when.isValid() && when > now)
            return VideoRefusal{RefusalKind::NotPublishedYet, {}, when.toUTC()};
    }
    if (nonEmpty(video.value(QLatin1String("drm_token"))))
        return VideoRefusal{RefusalKind::Protected, {}, {}};
    if (nonEmpty(video.value(QLatin1String("common_subscription_product_codes"))))
        return VideoRefusal{RefusalKind::SubscribersOnly, {}, {}};
    if (video.value(QLatin1String("is_paid")).toBool())
        return VideoRefusal{RefusalKind::Paid, {}, {}};
    return std::nullopt;
}

std::optional<VideoRefusal> refusalFromVideoAnswer(long httpStatus, const QByteArray& body, const QDateTime& now)
{
    const std::optional<QJsonObject> object = parseJsonObject(body);
    if (!object)
        return std::nullopt;
    if (isRefusalStatus(httpStatus))
        return refusalFromOptions(httpStatus, body);
    return refusalFromVideo(*object, now);
}

RefusalLine refusalLine(const VideoRefusal& refusal)
{
    switch (refusal.kind) {
    case RefusalKind::NoSuchVideo: return {Msg::RefusalNoSuchVideo, {}};
    case RefusalKind::NoVideo: return {Msg::RefusalNoVideo, {}};
    case RefusalKind::Blocked: return {Msg::RefusalBlocked, {}};
    case RefusalKind::SubscribersOnly: return {Msg::RefusalSubscribersOnly, {}};
    case RefusalKind::Paid: return {Msg::RefusalPaid, {}};
    case RefusalKind::Protected: return {Msg::RefusalProtected, {}};
    case RefusalKind::NotPublishedYet:
        return {Msg::RefusalNotPublishedYet,
                {refusal.publication.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC")}};
    case RefusalKind::Refused: break;
    }
    return {Msg::RefusalOther, {}};
}
