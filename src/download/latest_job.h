#pragma once

#include <QList>

#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThread;

// Runs blocking work (the service's fetches) on threads of its own, so that
// the thread that asks goes on answering meanwhile. One job counts at a time:
// a new one, or cancel(), abandons the one before, whose end is then never
// reported; the work sees it through its flag and ends soon after.
class LatestJob final {
public:
    // What the work and its reports hold on to; `cancelled` is set when the job
    // is abandoned.
    struct Ticket {
        std::atomic<bool> cancelled{false};
    };
    using TicketPtr = std::shared_ptr<Ticket>;

    // Ends are reported on `context`'s thread, while it lives.
    explicit LatestJob(QObject* context) : m_context(context) {}
    // Abandons what runs and waits for every thread (an abandoned fetch ends
    // within about a second).
    ~LatestJob();
    LatestJob(const LatestJob&) = delete;
    LatestJob& operator=(const LatestJob&) = delete;

    // Abandons the current job, runs `work` on a new thread, then `ended` on
    // the context's thread once the work has returned, unless the job was
    // abandoned meanwhile.
    void start(std::function<void(const TicketPtr&)> work, std::function<void()> ended);
    // Abandons the current job; true when one was running.
    bool cancel();
    bool isRunning() const { return m_current != nullptr; }
    // Whether `ticket`'s job is the one that counts (for a report it posts
    // while it runs).
    bool isCurrent(const TicketPtr& ticket) const { return ticket == m_current; }

    // The job's flag as a fetch's cancel test.
    static std::function<bool()> cancelFlag(const TicketPtr& ticket)
    {
        return [ticket] { return ticket->cancelled.load(); };
    }

private:
    QObject* m_context;
    TicketPtr m_current;
    QList<QThread*> m_threads;  // still running, the abandoned ones too
};
