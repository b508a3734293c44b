// The engine's wget runs: a direct HTTP address saved as one file.
#include "download/download_engine.h"

#include "download/download_engine_parts.h"
#include "download/partial_file.h"
#include "download/tool_path.h"
#include "download/wget_command.h"
#include "naming/file_names.h"
#include "naming/proxy_string.h"

DownloadEngine::ToolStart DownloadEngine::downloadHttp(const QString& link, const QString& target, const TAppSettings& settings)
{
    takeSettings(settings);
    // wget speaks no SOCKS: handed "socks=HOST:PORT" as its HTTP proxy it looks the
    // text up as a host name and fails with a network error that names no cause.
    if (m_settings.proxy_using && m_settings.proxy_type) {
        refuse(Msg::WgetCannotUseSocks);
        return ToolStart::Refused;
    }

    WgetRequest request;
    request.toolPath = resolveToolPath(m_settings.wget_binary, m_programDir);
    request.link = link;
    const PartialFile& partial = partialFor(Add_extension(target, engine_parts::flvExtension()), link);
    request.outputFile = partial.partialPath();
    request.proxy = Proxy_string(m_settings);
    // An earlier run's partial of this link: wget asks for the rest.
    request.continuePartial = partial.continues();
    say(Msg::OutputFileName, {partial.finalPath()});
    const ToolCommand command = wgetCommand(m_settings, request);
    Q_EMIT debug(QStringLiteral("HTTP_download() link was found."));

    m_toolOutput.reset();
    markRunning(DownloadTool::Wget, 0);
    startTool(command, GracefulStop{});
    return ToolStart::Started;
}
