#include "core/quit_request.h"

#include <atomic>

namespace {

// Lock-free, so that a signal handler may store to it.
std::atomic<bool> g_quitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void requestQuit() noexcept
{
    g_quitRequested.store(true, std::memory_order_relaxed);
}

bool quitRequested() noexcept
{
    return g_quitRequested.load(std::memory_order_relaxed);
}
