#pragma once

#include "core/program_folder.h"
#include "window/main_window.h"

#include <QApplication>
#include <QTemporaryDir>

// Chooses Qt's offscreen platform; a base class, so that it comes before the
// application object, which reads the choice.
struct OffscreenPlatform {
    OffscreenPlatform();
};

// What the benchmarks that drive the window share: the offscreen platform, the
// application object, and a throw-away program folder (the save folder too)
// with the options of a window over it.
class OffscreenWindowBench : private OffscreenPlatform {
public:
    OffscreenWindowBench(int& argc, char** argv);

    // A window over the throw-away folder, its password key inside it.
    Tfrm_main::Options windowOptions() const;

    QApplication app;
    QTemporaryDir home;
    ProgramFolder folder;  // folder.dir ends in '/'
};

// This process's CPU time so far, user and system, in seconds: the tools the
// window starts are children and not counted.
double cpuSeconds();
