#pragma once

#include <functional>
#include <memory>

class QTimer;

// A repeating timer as the window's timed logic sees it. The window's timers
// (the auto-download wait, the tray icon's cycle) run through a Clock given to
// the window, so that tests decide when a tick happens instead of waiting for it.
class Ticker {
public:
    virtual ~Ticker() = default;
    virtual void start() = 0;  // ticks from now on, one interval after another
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // The ticks of `timer` (its interval) delivered to `onTick`; stopped at first.
    virtual std::unique_ptr<Ticker> ticker(QTimer* timer, std::function<void()> onTick) = 0;
};

// Real time: the Qt timer itself ticks.
class SystemClock final : public Clock {
public:
    std::unique_ptr<Ticker> ticker(QTimer* timer, std::function<void()> onTick) override;
};
