#pragma once

#include <QObject>
#include <map>
#include <memory>

#include "Foundation/Scheduler.h"

class QTimer;

namespace quorvel::ui {

// One-shot timers on the thread that owns the scheduler, over QTimer. A timer
// cancelled, or still pending when the scheduler is destroyed, never fires.
class QtScheduler final : public quorvel::Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    TimerHandle after(std::chrono::nanoseconds delay, std::function<void()> fn) override;
    void cancel(TimerHandle handle) override;

    std::size_t pending() const { return timers_.size(); }

private:
    std::unique_ptr<QObject> context_;
    std::map<TimerHandle, QTimer*> timers_;
    TimerHandle lastHandle_ = 0;
};

}  // namespace quorvel::ui
