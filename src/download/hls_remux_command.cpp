#include "download/hls_remux_command.h"

#include "download/command_line.h"

QString hlsRemuxCommandLine(const QString& toolPath, const QString& localPlaylist, const QString& outputFile)
{
    QString line = quoteArgument(toolPath);
    line += u" -hide_banner -nostdin -nostats -loglevel error";
    line += u" -protocol_whitelist file";
    line += u" -i " + quoteArgument(QString(u"file:" + localPlaylist));
    line += u" -c copy -f mp4 -y " + quoteArgument(QString(u"file:" + outputFile));
    return line;
}
