#pragma once

#include <QString>

// Where a tool named in the settings ("wget binary", "rtmpdump binary") is:
// - a bare name (no '/') is looked up on PATH; when it is not found there the
//   bare name is kept, so that the start failure names what the user set;
// - a relative path with a '/' is taken from `programDir`;
// - an absolute path is used as it stands.
QString resolveToolPath(const QString& setting, const QString& programDir);
