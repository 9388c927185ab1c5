/*
 * Gives each thread its own clock, made on first request and backed by Qt unless another was
 * installed. The manual clock instead keeps due times in a map and runs ticks only while its time
 * is being advanced.
 */
#include "platform/Clock.h"

#include "platform/Reported.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QTimer>

namespace pw {

Clock::~Clock() = default;

namespace {

class QtClock : public Clock {
public:
    QtClock() { elapsed_.start(); }
    int64_t nowMs() const override { return elapsed_.elapsed(); }
    int start(int ms, std::function<void()> tick) override
    {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(ms);
        timer->setTimerType(Qt::PreciseTimer);  // timers of one period tick in the order they started
        QObject::connect(timer.get(), &QTimer::timeout, [tick = std::move(tick)] { runReported("A timer", tick); });
        timer->start();
        int id = nextId_++;
        timers_[id] = std::move(timer);
        return id;
    }
    // Erasing destroys the QTimer, which ends its ticks; an unknown id does nothing.
    void stop(int id) override { timers_.erase(id); }
    bool canTick() const override { return QAbstractEventDispatcher::instance() != nullptr; }

private:
    QElapsedTimer elapsed_;
    int nextId_ = 1;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};

thread_local std::shared_ptr<Clock> current;

}  // namespace

std::shared_ptr<Clock> sharedClock()
{
    if (!current) current = std::make_shared<QtClock>();
    return current;
}

// The reference does not keep the clock alive: installing or resetting may destroy it, so hold
// sharedClock() to outlast that.
Clock& clock() { return *sharedClock(); }

void installClock(std::shared_ptr<Clock> clock) { current = std::move(clock); }
void resetClock() { current.reset(); }

int ManualClock::start(int ms, std::function<void()> tick)
{
    int id = nextId_++;
    // At least 1, since a period of 0 would stay due forever and advance would never finish.
    int64_t period = ms > 0 ? ms : 1;
    timers_[id] = Timer{period, now_ + period, std::move(tick)};
    return id;
}

void ManualClock::stop(int id) { timers_.erase(id); }

// With one timer of period 10 started at 0, advance(25) ticks at 10 and 20, then leaves the time
// at 25 and the next tick due at 30.
void ManualClock::advance(int64_t ms)
{
    const int64_t end = now_ + ms;
    for (;;) {
        // The earliest due timer (ids break ties: started first, first).
        auto next = timers_.end();
        // Searched afresh after each tick, because a tick may start or stop timers.
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) next = it;
        if (next == timers_.end()) break;
        now_ = next->second.due;
        // Rescheduled before the tick runs, as the entry may be gone afterwards.
        next->second.due += next->second.period;
        auto tick = next->second.tick;  // the tick may stop its own timer
        tick();
    }
    now_ = end;
}

}  // namespace pw
