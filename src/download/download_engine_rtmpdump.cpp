// The engine's rtmpdump runs: an RTMP stream saved as one file, or handed to
// wget behind an HTTP proxy.
#include "download/download_engine.h"

#include "core/regex_matcher.h"
#include "download/download_engine_parts.h"
#include "download/partial_file.h"
#include "download/rtmpdump_command.h"
#include "download/stream_address.h"
#include "download/tool_path.h"
#include "naming/file_names.h"
#include "naming/proxy_string.h"

DownloadEngine::ToolStart DownloadEngine::downloadRtmp(const QString& link, const QString& target, const QString& rtmpExpression,
                                                       const TAppSettings& settings)
{
    takeSettings(settings);
    // A replacement pattern from regexp.txt must keep the groups' meaning: 1 the
    // server, 2 the application, 3 the play path. An invalid one throws here;
    // nothing is started.
    RegexMatcher matcher(rtmpExpression);
    matcher.setSubject(link);
    if (!matcher.match())
        return ToolStart::NotRtmp;

    if (m_settings.proxy_using && !m_settings.proxy_type) {
        downloadHttp(rtmpHttpFallbackAddress(m_settings.video_prefix, matcher.group(3)), target, m_settings);
        return ToolStart::HandedToWget;
    }

    RtmpdumpRequest request;
    request.toolPath = resolveToolPath(m_settings.rtmpdump_binary, m_programDir);
    request.stream = {matcher.group(1), matcher.group(2), matcher.group(3)};
    const PartialFile& partial = partialFor(Add_extension(target, engine_parts::flvExtension()), link);
    request.outputFile = partial.partialPath();
    request.proxy = Proxy_string(m_settings);
    say(Msg::OutputFileName, {partial.finalPath()});
    const ToolCommand command = rtmpdumpCommand(m_settings, request);
    say(Msg::RtmpAddress, {matcher.group(0)});
    Q_EMIT debug(QStringLiteral("RTMP_download() command: \r\n") + command.commandLine);

    m_toolOutput.reset();
    markRunning(DownloadTool::Rtmpdump, 0);
    startTool(command, GracefulStop{});
    return ToolStart::Started;
}
