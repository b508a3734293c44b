#pragma once

#include "core/clipboard_watch.h"
#include "core/desktop_clock.h"

#include <QTimer>

#include <algorithm>
#include <vector>

// The desktop's clipboard without a desktop: a test copies, the window hears of it
// at once. Counts how often the window read it.
class FakeClipboard final : public ClipboardWatch {
public:
    bool start(std::function<void()> onChange) override
    {
        if (failToStart)
            return false;
        m_onChange = std::move(onChange);
        watching = true;
        return true;
    }
    void stop() override
    {
        m_onChange = {};
        watching = false;
    }
    std::optional<QString> text() override
    {
        ++reads;
        return m_text;
    }

    void copy(const QString& text) { change(text); }
    void copyNonText() { change(std::nullopt); }

    bool failToStart = false;
    bool watching = false;
    int reads = 0;

private:
    void change(std::optional<QString> text)
    {
        m_text = std::move(text);
        if (m_onChange)
            m_onChange();
    }
    std::function<void()> m_onChange;
    std::optional<QString> m_text;
};

// Time that passes only when a test says so: advance(ms) fires every running
// ticker as often as its interval fits, in order.
class FakeClock final : public Clock {
public:
    std::unique_ptr<Ticker> ticker(QTimer* timer, std::function<void()> onTick) override
    {
        return std::make_unique<FakeTicker>(this, timer->interval(), std::move(onTick));
    }

    void advance(int ms)
    {
        for (int step = 0; step < ms; ++step) {
            const std::vector<FakeTicker*> tickers = m_tickers;  // a tick may stop or start others
            for (FakeTicker* ticker : tickers) {
                if (std::find(m_tickers.begin(), m_tickers.end(), ticker) == m_tickers.end() || !ticker->active)
                    continue;
                if (++ticker->elapsed >= ticker->interval) {
                    ticker->elapsed = 0;
                    ticker->onTick();
                }
            }
        }
    }

    int running() const
    {
        return static_cast<int>(std::count_if(m_tickers.begin(), m_tickers.end(), [](auto* t) { return t->active; }));
    }

private:
    struct FakeTicker final : Ticker {
        FakeTicker(FakeClock* clock, int interval, std::function<void()> onTick)
            : clock(clock), interval(interval), onTick(std::move(onTick))
        {
            clock->m_tickers.push_back(this);
        }
        ~FakeTicker() override { std::erase(clock->m_tickers, this); }
        void start() override
        {
            active = true;
            elapsed = 0;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        FakeClock* clock;
        int interval;
        std::function<void()> onTick;
        bool active = false;
        int elapsed = 0;
    };

    std::vector<FakeTicker*> m_tickers;
};
