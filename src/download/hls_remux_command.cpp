#include "download/hls_remux_command.h"

ToolCommand hlsRemuxCommand(const QString& toolPath, const QString& localPlaylist, const QString& outputFile)
{
    ToolCommandBuilder command(toolPath);
    command.option(u"-hide_banner").option(u"-nostdin").option(u"-nostats").option(u"-loglevel").option(u"error");
    command.option(u"-protocol_whitelist").option(u"file");
    command.option(u"-i", u"file:" + localPlaylist);
    command.option(u"-c").option(u"copy").option(u"-f").option(u"mp4").option(u"-y");
    command.value(u"file:" + outputFile);
    return command.command();
}
