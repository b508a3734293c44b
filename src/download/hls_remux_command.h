#pragma once

#include <QString>

// The ffmpeg command line that joins the saved segments of an HLS download
// into the MP4: the quoted tool path, -hide_banner -nostdin -nostats, errors
// only, the input's protocols restricted to "file" (the local playlist may name
// only the files beside it; the folder is the user's, and a name read as a
// network address or concat: must not get through), -i and the local playlist
// as a "file:" URL, -c copy (nothing re-encoded), -f mp4 -y and the output as
// a "file:" URL, so that no character of either path is read as a protocol or
// an option.
QString hlsRemuxCommandLine(const QString& toolPath, const QString& localPlaylist, const QString& outputFile);
