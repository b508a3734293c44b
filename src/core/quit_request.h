#pragma once

// Set once the program is asked to end (SIGTERM, SIGINT, SIGHUP, or the window
// going away): a fetch that is still waiting for a server gives up within a
// second instead of holding the exit up for its whole time-out. Safe to set
// from a signal handler.
void requestQuit() noexcept;
bool quitRequested() noexcept;
