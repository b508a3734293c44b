#pragma once

#include <functional>

// Waits for `done`, not for a time: this thread's events are handled between
// looks (deferred deletions too, as QTRY_VERIFY does) and the thread rests a few
// milliseconds, so that a condition another process brings about costs no busy
// loop. Works before the application object exists too (events are then left
// alone). The limit only keeps a broken build from hanging the run. True once
// `done` holds, false when the limit came first.
bool waitUntil(const std::function<bool()>& done, int limitMs = 60000);
