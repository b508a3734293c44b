#pragma once

#include "core/clipboard_watch.h"

// A desktop whose clipboard cannot be watched: the monitor's start fails, and
// the window shows its clipboard switches off and disabled.
class UnwatchedClipboard final : public ClipboardWatch {
public:
    bool start(std::function<void()>) override { return false; }
    void stop() override {}
    std::optional<QString> text() override { return std::nullopt; }
};
