#include "download/rate_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

// A clock the test moves; read from any thread.
struct FakeClock {
    std::atomic<std::int64_t> microseconds{1'000'000};
    RateLimit::Clock clock()
    {
        return [this] { return Time(std::chrono::microseconds(microseconds.load())); };
    }
    void advance(std::chrono::microseconds by) { microseconds += by.count(); }
};

// Draws `chunk` bytes until refused, as a connection's receive callback does
// between two wake-ups.
std::int64_t drawWhileAllowed(RateLimit& limit, std::int64_t chunk)
{
    std::int64_t taken = 0;
    while (limit.tryTake(chunk))
        taken += chunk;
    return taken;
}

TEST(RateLimit, NoLimitLetsEverythingThrough)
{
    for (const std::int64_t rate : {std::int64_t(0), std::int64_t(-5)}) {
        FakeClock time;
        RateLimit limit(rate, time.clock());
        EXPECT_TRUE(limit.unlimited());
        for (int i = 0; i < 1000; ++i) {
            ASSERT_TRUE(limit.tryTake(std::int64_t(1) << 40));
        }
        EXPECT_EQ(limit.wait(), 0ms);
    }
}

TEST(RateLimit, OneConsumerGetsTheRateAndWaitsAsLongAsItsDebtNeeds)
{
    struct Case {
        std::int64_t rate;
        std::int64_t chunk;
    };
    for (const Case c : {Case{100'000, 1000}, Case{2'048'000, 16'384}, Case{1024, 16'384}, Case{50'000'000, 16'384}}) {
        SCOPED_TRACE(c.rate);
        FakeClock time;
        RateLimit limit(c.rate, time.clock());
        std::int64_t taken = drawWhileAllowed(limit, c.chunk);
        auto elapsed = 0ms;
        while (elapsed < 20s) {
            // The caller sleeps as long as wait() says, and is then let through.
            const std::chrono::milliseconds pause = limit.wait();
            ASSERT_GT(pause, 0ms);
            time.advance(pause);
            elapsed += pause;
            const std::int64_t now = drawWhileAllowed(limit, c.chunk);
            ASSERT_GT(now, 0);
            taken += now;
        }
        const double expected = double(c.rate) * std::chrono::duration<double>(elapsed).count();
        // The start's burst and one chunk of debt at most above; below only
        // by the rounding of the waits to whole milliseconds.
        EXPECT_LE(double(taken), expected + double(limit.burst() + c.chunk));
        EXPECT_GE(double(taken), expected * 0.97 - double(c.chunk));
    }
}

TEST(RateLimit, BurstAfterALongIdleIsBounded)
{
    FakeClock time;
    RateLimit limit(1'000'000, time.clock());
    EXPECT_EQ(limit.burst(), 200'000);
    drawWhileAllowed(limit, 1000);
    time.advance(3600s);
    const std::int64_t burst = drawWhileAllowed(limit, 1000);
    EXPECT_GE(burst, limit.burst());
    EXPECT_LE(burst, limit.burst() + 1000);
    // A tiny limit still lets one receive buffer through at a time.
    RateLimit tiny(1024, time.clock());
    EXPECT_EQ(tiny.burst(), 16 * 1024);
    EXPECT_TRUE(tiny.tryTake(16 * 1024));
    EXPECT_EQ(tiny.wait(), 0ms);  // the credit is used up, not overdrawn
    EXPECT_TRUE(tiny.tryTake(16 * 1024));
    EXPECT_FALSE(tiny.tryTake(1));
    EXPECT_EQ(tiny.wait(), 16s);
    time.advance(16s);
    EXPECT_TRUE(tiny.tryTake(1));
}

TEST(RateLimit, ConcurrentConsumersShareOneTotal)
{
    for (const int consumers : {1, 4, 8, 16}) {
        SCOPED_TRACE(consumers);
        const std::int64_t rate = 2000 * 1024;
        const std::int64_t chunk = 16 * 1024;
        const int ticks = 2000;  // of 5 ms: ten seconds
        FakeClock time;
        RateLimit limit(rate, time.clock());
        std::vector<std::int64_t> taken(static_cast<size_t>(consumers), 0);
        // Between two ticks every consumer draws at once; the clock moves
        // when all have stopped.
        std::barrier tick(consumers, [&time]() noexcept { time.advance(5ms); });
        std::vector<std::thread> threads;
        for (int c = 0; c < consumers; ++c)
            threads.emplace_back([&, c] {
                for (int t = 0; t < ticks; ++t) {
                    taken[static_cast<size_t>(c)] += drawWhileAllowed(limit, chunk);
                    tick.arrive_and_wait();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        std::int64_t total = 0;
        for (const std::int64_t each : taken)
            total += each;
        const double expected = double(rate) * ticks * 0.005;
        // One total, not one per consumer: within the start's burst and one
        // chunk of debt, whatever the number of consumers.
        EXPECT_LE(double(total), expected + double(limit.burst() + chunk));
        EXPECT_GE(double(total), expected - double(chunk));
    }
}

}  // namespace
