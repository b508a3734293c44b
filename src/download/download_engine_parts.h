#pragma once

// What the download engine's files (download_engine*.cpp) share and nobody
// else needs.

#include "download/process_runner.h"

#include <QString>

#include <csignal>

namespace engine_parts {

inline const QString& flvExtension()
{
    static const QString extension = QStringLiteral(".flv");
    return extension;
}

// On SIGINT ffmpeg stops reading, writes the MP4's index and exits; a killed
// ffmpeg leaves a file without one, which no player opens. Writing the index
// takes a moment; a tool still there after this is killed all the same.
inline constexpr GracefulStop kFfmpegStop{SIGINT, 5000};

}  // namespace engine_parts
