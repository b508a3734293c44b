#include "download/hls_remux_command.h"

ToolCommand hlsRemuxCommand(const QString& toolPath, const QString& localPlaylist, const QString& outputFile)
{
    return hlsRemuxCommand(toolPath, localPlaylist, outputFile, {}, {});
}

ToolCommand hlsRemuxCommand(const QString& toolPath, const QString& localPlaylist, const QString& outputFile,
                            const VideoTags& tags, const QString& coverFile)
{
    ToolCommandBuilder command(toolPath);
    command.option(u"-hide_banner").option(u"-nostdin").option(u"-nostats").option(u"-loglevel").option(u"error");
    command.option(u"-protocol_whitelist").option(u"file");
    command.option(u"-i", u"file:" + localPlaylist);
    if (!coverFile.isEmpty()) {
        command.option(u"-protocol_whitelist").option(u"file");
        command.option(u"-i", u"file:" + coverFile);
        command.option(u"-map").option(u"1:v:0").option(u"-map").option(u"0:v?").option(u"-map").option(u"0:a?");
    }
    command.option(u"-c").option(u"copy");
    if (!coverFile.isEmpty())
        command.option(u"-disposition:v:0").option(u"attached_pic");
    for (const auto& [key, value] : mp4MetadataOf(tags))
        command.option(u"-metadata", key + u'=' + value);
    command.option(u"-f").option(u"mp4").option(u"-y");
    command.value(u"file:" + outputFile);
    return command.command();
}
