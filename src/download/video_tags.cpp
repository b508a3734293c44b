#include "download/video_tags.h"

#include "download/rutube_api.h"

#include <QDateTime>

bool VideoTags::isEmpty() const
{
    return title.isEmpty() && artist.isEmpty() && date.isEmpty() && description.isEmpty() && pageUrl.isEmpty();
}

QString withoutControlCharacters(const QString& text, bool keepLineBreaks)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (keepLineBreaks && u == u'\n') {
            clean += c;
            continue;
        }
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            continue;
        clean += c;
    }
    return clean;
}

QString isoDay(const QString& time)
{
    const QString trimmed = time.trimmed();
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!parsed.isValid()) {
        // A bare day, or a time with fractions Qt does not read: the day in front.
        const QDate day = QDate::fromString(trimmed.left(10), Qt::ISODate);
        return day.isValid() ? day.toString(Qt::ISODate) : QString();
    }
    // The day as the service wrote it, not moved into this machine's zone.
    return parsed.date().toString(Qt::ISODate);
}

VideoTags videoTagsOf(const RutubeVideoInfo& info, const QString& pageUrl)
{
    VideoTags tags;
    tags.title = withoutControlCharacters(info.title).trimmed();
    tags.artist = withoutControlCharacters(info.author).trimmed();
    tags.date = isoDay(info.publishedAt);
    if (tags.date.isEmpty())
        tags.date = isoDay(info.createdAt);
    QString description = withoutControlCharacters(info.description, true).trimmed();
    if (description.size() > kMaxDescriptionCharacters) {
        description.truncate(kMaxDescriptionCharacters);
        // Never half of a character outside the basic plane.
        if (description.back().isHighSurrogate())
            description.chop(1);
        description = description.trimmed();
    }
    tags.description = description;
    tags.pageUrl = withoutControlCharacters(pageUrl).trimmed();
    return tags;
}

QList<std::pair<QString, QString>> mp4MetadataOf(const VideoTags& tags)
{
    QList<std::pair<QString, QString>> metadata;
    const auto add = [&metadata](const char* key, const QString& value) {
        if (!value.isEmpty())
            metadata.append({QString::fromLatin1(key), value});
    };
    add("title", tags.title);
    add("artist", tags.artist);
    add("date", tags.date);
    add("description", tags.description);
    add("comment", tags.pageUrl);
    return metadata;
}

QString coverImageExtension(const QByteArray& bytes)
{
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    return {};
}
