#pragma once

#include "download/tool_command.h"
#include "download/video_tags.h"

#include <QString>

// The ffmpeg command that joins the saved segments of an HLS download into the
// MP4: the tool path, -hide_banner -nostdin -nostats, errors only, the input's
// protocols restricted to "file" (the local playlist may name only the files
// beside it; the folder is the user's, and a name read as a network address or
// concat: must not get through), -i and the local playlist as a "file:" URL,
// -c copy (nothing re-encoded), -f mp4 -y and the output as a "file:" URL, so
// that no character of either path is read as a protocol or an option.
ToolCommand hlsRemuxCommand(const QString& toolPath, const QString& localPlaylist, const QString& outputFile);

// The same join, writing `tags` into the MP4 (one "-metadata KEY=VALUE"
// argument each, mp4MetadataOf) and, when `coverFile` is not empty, attaching
// that picture as the MP4's cover: a second "file:" input, mapped first as a
// video stream marked attached_pic (the MP4 keeps it as its cover, not as a
// track), then the stream's video and audio.
ToolCommand hlsRemuxCommand(const QString& toolPath, const QString& localPlaylist, const QString& outputFile,
                            const VideoTags& tags, const QString& coverFile);
