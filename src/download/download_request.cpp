#include "download/download_request.h"

#include "core/link_patterns.h"
#include "core/regex_matcher.h"

#include <QRegularExpression>

DispatchRoute dispatchRoute(const QString& kindName)
{
    if (kindName == kKindRutubeLink || kindName == kKindXmlLink)
        return DispatchRoute::Descriptor;
    if (kindName == kKindRtmpLink)
        return DispatchRoute::Rtmp;
    if (kindName == kKindHttpLink)
        return DispatchRoute::Http;
    if (kindName == kKindRutubeVideo)
        return DispatchRoute::RutubeVideo;
    return DispatchRoute::None;
}

QString notFoundExpression(const QString& siteHost)
{
    // The host is configuration text: everything in it but its dots is taken
    // literally, so that a host with a bracket or a '+' cannot break the search.
    QString host = QRegularExpression::escape(siteHost);
    host.replace(QStringLiteral("\\."), QStringLiteral("."));
    return QStringLiteral("http://") + host + QStringLiteral("/not_found\\.(iflv|flv|mp4)");
}

bool pointsToNotFound(const QString& address, const QString& siteHost)
{
    RegexMatcher matcher(notFoundExpression(siteHost));
    matcher.setSubject(address);
    return matcher.match();
}

DownloadRequest makeDownloadRequest(const LinkPatternTable& patterns, const QString& link, const QString& saveName,
                                    const QString& defaultFolder, const TAppSettings& settings)
{
    DownloadRequest request;
    request.link = parseLink(patterns, link);
    request.saveName = saveName;
    request.defaultFolder = defaultFolder;
    request.rtmpExpression = patterns.expressionOf(kKindRtmpLink);
    request.settings = settings;
    return request;
}
