#include "download/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t kSmallestBurst = 16 * 1024;

}  // namespace

RateLimit::RateLimit(std::int64_t bytesPerSecond, Clock clock)
    : m_rate(std::max<std::int64_t>(bytesPerSecond, 0)),
      m_burst(std::max(m_rate / 5, kSmallestBurst)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_credit(static_cast<double>(m_burst)),
      m_last(m_clock())
{
}

void RateLimit::refill()
{
    const auto now = m_clock();
    if (now <= m_last)
        return;
    const double seconds = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    m_credit = std::min(m_credit + seconds * static_cast<double>(m_rate), static_cast<double>(m_burst));
}

bool RateLimit::tryTake(std::int64_t bytes)
{
    if (unlimited() || bytes <= 0)
        return true;
    const std::lock_guard lock(m_lock);
    refill();
    if (m_credit < 0)
        return false;
    m_credit -= static_cast<double>(bytes);
    return true;
}

std::chrono::milliseconds RateLimit::wait()
{
    if (unlimited())
        return std::chrono::milliseconds(0);
    const std::lock_guard lock(m_lock);
    refill();
    if (m_credit >= 0)
        return std::chrono::milliseconds(0);
    const double ms = std::ceil(-m_credit * 1000.0 / static_cast<double>(m_rate));
    return std::chrono::milliseconds(std::max<std::int64_t>(1, static_cast<std::int64_t>(ms)));
}
