#include "QuorvelUI/Qt/QtScheduler.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace quorvel::ui {

QtScheduler::QtScheduler() : context_(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() {
    timers_.clear();
    context_.reset();  // deletes the timers with it
}

TimerHandle QtScheduler::after(std::chrono::nanoseconds delay, std::function<void()> fn) {
    const TimerHandle handle = ++lastHandle_;
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    // Sub-second delays (rechecks, delayed saves) keep their precision; longer
    // ones may be coalesced by the event loop.
    timer->setTimerType(delay < std::chrono::seconds(1) ? Qt::PreciseTimer : Qt::CoarseTimer);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds::zero()));
    timer->setInterval(static_cast<int>(std::min<std::int64_t>(ms.count(), std::numeric_limits<int>::max())));
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timer, fn = std::move(fn)]() {
        timers_.erase(handle);
        timer->deleteLater();
        auto run = fn;  // the lambda (and fn) go with the timer
        if (run) run();
    });
    timers_.emplace(handle, timer);
    timer->start();
    return handle;
}

void QtScheduler::cancel(TimerHandle handle) {
    auto it = timers_.find(handle);
    if (it == timers_.end()) return;
    QTimer* timer = it->second;
    timers_.erase(it);
    timer->stop();
    timer->deleteLater();
}

}  // namespace quorvel::ui
