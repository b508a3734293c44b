#include "download/subtitle_files.h"

#include "core/whole_file.h"
#include "naming/file_names.h"
#include "naming/proxy_string.h"
#include "naming/web_page.h"
#include "settings/app_settings.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// Letters, digits, '-' and '_' of `text`, at most `limit` of them: a code or an
// extension from the service never carries a path separator, a dot or a
// control character into a file name.
QString fileNameSafe(const QString& text, qsizetype limit)
{
    QString safe;
    for (const QChar c : text) {
        if (safe.size() >= limit)
            break;
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_')
            safe += c;
    }
    return safe;
}

QString failureOf(const PageResult& page)
{
    QString failure = pageFailure(page, kSubtitleCapBytes);
    if (failure.isEmpty() && page.body.isEmpty())
        failure = QStringLiteral("empty file");
    return failure;
}

}  // namespace

QList<FetchedSubtitle> fetchSubtitles(const QList<RutubeCaption>& captions, const TAppSettings& settings,
                                      const std::function<bool()>& cancelled)
{
    QList<FetchedSubtitle> fetched;
    const QString proxy = Proxy_string(settings);
    for (const RutubeCaption& caption : captions) {
        if (cancelled && cancelled())
            break;
        FetchedSubtitle subtitle;
        subtitle.caption = caption;
        PageResult page = Get_page_result(caption.url, proxy, settings, kSubtitleCapBytes, cancelled);
        subtitle.failure = failureOf(page);
        if (subtitle.failure.isEmpty())
            subtitle.body = std::move(page.body);
        fetched.append(subtitle);
    }
    return fetched;
}

QString subtitleFilePath(const QString& videoFile, const QString& code, const QString& url)
{
    QString stem = videoFile;
    if (stem.endsWith(QLatin1String(".mp4")))
        stem.chop(4);
    QString language = fileNameSafe(code, 16);
    if (language.isEmpty())
        language = QStringLiteral("und");
    const QString served = QUrl(url).path().section(u'/', -1);
    const qsizetype dot = served.lastIndexOf(u'.');
    QString extension = dot < 0 ? QString() : fileNameSafe(served.mid(dot + 1), 8).toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("txt");
    return stem + u'.' + language + u'.' + extension;
}

SavedSubtitle saveSubtitle(const QString& videoFile, const FetchedSubtitle& subtitle, bool keepExisting)
{
    SavedSubtitle saved;
    const QString wanted = subtitleFilePath(videoFile, subtitle.caption.code, subtitle.caption.url);
    if (keepExisting && QFileInfo(wanted).isFile()) {
        saved.path = wanted;
        return saved;
    }
    // Whole or not at all, and never over a file that appeared meanwhile: the
    // next free name is taken then.
    QString path;
    QString failure;
    for (int attempt = 0; attempt < 10; ++attempt) {
        path = Unused_file_path(wanted);
        failure = writeWholeFile(path, subtitle.body, ExistingFile::Keep);
        const QFileInfo there(path);
        if (failure.isEmpty() || !(there.exists() || there.isSymLink()))
            break;
    }
    if (!failure.isEmpty()) {
        saved.error = path + QStringLiteral(": ") + failure;
        return saved;
    }
    saved.path = path;
    return saved;
}

QList<SubtitleReport> saveFetchedSubtitles(const QList<FetchedSubtitle>& subtitles, const QString& videoFile,
                                           bool keepExisting)
{
    QList<SubtitleReport> reports;
    for (const FetchedSubtitle& subtitle : subtitles) {
        const QString code = subtitle.caption.code;
        if (!subtitle.failure.isEmpty()) {
            const QUrl address(subtitle.caption.url);
            reports.append({Msg::SubtitlesFailed,
                            {code, address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment),
                             subtitle.failure}});
            continue;
        }
        const SavedSubtitle saved = saveSubtitle(videoFile, subtitle, keepExisting);
        if (saved.path.isEmpty())
            reports.append({Msg::SubtitlesFailed, {code, subtitleFilePath(videoFile, code, subtitle.caption.url), saved.error}});
        else
            reports.append({Msg::SubtitlesSaved, {code, saved.path}});
    }
    return reports;
}
