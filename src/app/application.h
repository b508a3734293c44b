#pragma once

#include <functional>

// Runs the program as main() does. `onEventLoopIdle`, when set, is called once the
// window is up and the event loop has nothing left to do (the start-up benchmark
// measures there).
int runKovinta(int argc, char** argv, const std::function<void()>& onEventLoopIdle = {});
