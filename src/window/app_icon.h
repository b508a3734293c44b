#pragma once

#include <QIcon>

// The program's icon, painted at run time so that it needs no image plugin:
// frame 0 is the still icon, frames 1.. the tray's animation while a download runs.
QIcon appIcon(int frame = 0);
constexpr int kAppIconFrames = 4;
