#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

// One speed limit shared by every connection of a download: a token bucket the
// connections draw the bytes they receive from. The bucket holds at most a
// short burst of credit, so a pause (or the start) never lets more than that
// through at once; a draw that finds credit takes all it asks for, so the
// bucket's debt is never more than one chunk. Any thread may draw.
class RateLimit final {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // bytesPerSecond <= 0: no limit. `clock` (tests): steady_clock::now by default.
    explicit RateLimit(std::int64_t bytesPerSecond, Clock clock = {});

    bool unlimited() const { return m_rate <= 0; }
    std::int64_t bytesPerSecond() const { return m_rate; }
    // The most credit the bucket holds: a fifth of a second's worth, at least
    // one receive buffer of libcurl's (16 KiB).
    std::int64_t burst() const { return m_burst; }

    // Draws `bytes` that arrived. False: the bucket is in debt; the caller
    // holds the bytes back and tries again after wait().
    bool tryTake(std::int64_t bytes);
    // How long until a draw may succeed; zero when one may now.
    std::chrono::milliseconds wait();

private:
    void refill();

    std::int64_t m_rate;
    std::int64_t m_burst;
    Clock m_clock;
    std::mutex m_lock;
    double m_credit;  // bytes; negative: the debt of the last draw
    std::chrono::steady_clock::time_point m_last;
};
