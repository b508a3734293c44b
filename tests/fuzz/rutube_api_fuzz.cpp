// The JSON API's answers read as any bytes: a playlist is only ever an http(s)
// address with a host that stands in the answer, a length is never negative nor
// infinite, and the title of both readers is the same; the video's own id is
// of its form and every subtitle an http(s) address whose file stays beside
// the video. What the saved file is told (video_tags.h) holds no control
// character but a description's line breaks, a date of one form, a
// description within its length, and a thumbnail only of http(s). A refusal
// comes only from a JSON object, and the service's words in it are one short
// line. The same bytes as a video link give an id of the documented form. Built as a libFuzzer target
// with Clang (KOVINTA_FUZZ) and replayed over the stored corpus as an ordinary
// test.

#include "download/json_answer.h"
#include "download/rutube_api.h"
#include "download/rutube_refusal.h"
#include "download/subtitle_files.h"
#include "download/video_tags.h"
#include "fuzz_support.h"
#include "naming/title_lookup.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

constexpr char kTarget[] = "api answer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json = fuzz::bytesOf(data, size);

    const QString playlist = hlsPlaylistFromOptions(json);
    if (!playlist.isEmpty()) {
        const QUrl url(playlist, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()
            || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            fuzz::fail(kTarget, "a playlist that is no http(s) address", playlist);
    }

    const std::optional<RutubeVideoInfo> info = videoInfoFromJson(json);
    if (info) {
        if (!(info->durationSeconds >= 0) || !std::isfinite(info->durationSeconds))
            fuzz::fail(kTarget, "a length below zero or not finite", QString::number(info->durationSeconds));
        if (info->title != videoInfoTitle(json))
            fuzz::fail(kTarget, "the two readers of the title disagree", info->title);
        if (!info->thumbnailUrl.isEmpty() && !QUrl(info->thumbnailUrl).scheme().startsWith(QLatin1String("http")))
            fuzz::fail(kTarget, "a thumbnail that is no http(s) address", info->thumbnailUrl);
        const VideoTags tags = videoTagsOf(*info, QStringLiteral("https://rutube.ru/video/x/"));
        for (const QString& text : {tags.title, tags.artist, tags.date, tags.pageUrl, QString(tags.description).remove(u'\n')})
            if (withoutControlCharacters(text) != text)
                fuzz::fail(kTarget, "a control character in a tag", text);
        static const QRegularExpression dayForm(QStringLiteral("^(?:\\d{4}-\\d{2}-\\d{2})?$"));
        if (!dayForm.match(tags.date).hasMatch())
            fuzz::fail(kTarget, "a date not of the form YYYY-MM-DD", tags.date);
        if (tags.description.size() > kMaxDescriptionCharacters)
            fuzz::fail(kTarget, "a description past its length", QString::number(tags.description.size()));
    } else if (!playlist.isEmpty() || !videoInfoTitle(json).isEmpty()) {
        fuzz::fail(kTarget, "an answer read by one reader and not by another");
    }

    static const QRegularExpression idForm(QStringLiteral("^(?:[0-9a-z]{32}|[0-9]+)$"));
    if (const std::optional<RutubeOptions> options = parseRutubeOptions(json)) {
        if (options->playlist != playlist)
            fuzz::fail(kTarget, "the two readers of the playlist disagree", options->playlist);
        if (!options->effectiveId.isEmpty() && !isRutubeVideoId(options->effectiveId))
            fuzz::fail(kTarget, "a video id of another form", options->effectiveId);
        for (const RutubeCaption& caption : options->captions) {
            const QUrl url(caption.url, QUrl::StrictMode);
            if (!url.isValid() || url.host().isEmpty()
                || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
                fuzz::fail(kTarget, "a subtitle that is no http(s) address", caption.url);
            const QString file = subtitleFilePath(QStringLiteral("/v/clip.mp4"), caption.code, caption.url);
            if (!file.startsWith(QStringLiteral("/v/clip.")) || file.count(u'/') != 2 || file.contains(u'\0'))
                fuzz::fail(kTarget, "a subtitle file outside the video's folder", file);
        }
    } else if (!playlist.isEmpty()) {
        fuzz::fail(kTarget, "an answer read by one reader and not by another");
    }

    // A refusal's words are one line of a bounded length, whatever the answer
    // holds; an answer that is no JSON object refuses nothing.
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1780000000, Qt::UTC);
    for (const long status : {200L, 244L, 404L}) {
        for (const std::optional<VideoRefusal>& refusal :
             {refusalFromOptions(status, json), refusalFromVideoAnswer(status, json, now)}) {
            if (!refusal)
                continue;
            if (!parseJsonObject(json))
                fuzz::fail(kTarget, "a refusal read from no JSON object");
            if (refusal->serviceText.size() > 300 || refusal->serviceText.contains(u'\n')
                || refusal->serviceText.contains(u'\r'))
                fuzz::fail(kTarget, "the service's words are not one short line", refusal->serviceText);
            if (refusal->kind == RefusalKind::NotPublishedYet && !(refusal->publication > now))
                fuzz::fail(kTarget, "a publication still ahead that is not", refusal->publication.toString());
        }
    }

    if (const std::optional<RutubeVideoLink> link = parseRutubeVideoLink(QString::fromUtf8(json))) {
        if (!idForm.match(link->id).hasMatch())
            fuzz::fail(kTarget, "a video id of another form", link->id);
        if (!rutubeOptionsUrl(QStringLiteral("https://api/"), *link).startsWith(
                QStringLiteral("https://api/play/options/") + link->id + QStringLiteral("/?format=json")))
            fuzz::fail(kTarget, "the options address does not begin with the id", link->id);
    }
    return 0;
}
