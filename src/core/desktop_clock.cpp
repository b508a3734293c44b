#include "core/desktop_clock.h"

#include <QTimer>

namespace {

class TimerTicker final : public Ticker {
public:
    TimerTicker(QTimer* timer, std::function<void()> onTick) : m_timer(timer)
    {
        m_timer->stop();
        m_connection = QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(onTick));
    }
    ~TimerTicker() override { QObject::disconnect(m_connection); }

    void start() override { m_timer->start(); }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer* m_timer;
    QMetaObject::Connection m_connection;
};

}  // namespace

std::unique_ptr<Ticker> SystemClock::ticker(QTimer* timer, std::function<void()> onTick)
{
    return std::make_unique<TimerTicker>(timer, std::move(onTick));
}
