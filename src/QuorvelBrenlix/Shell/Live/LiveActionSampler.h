#pragma once

#include "Foundation/SerialExecutor.h"
#include "QuorvelBrenlix/Services/IntentRouter.h"

namespace brenlix::app {

// Samples the live machine with a new monitoring engine per request. The
// waiting happens on a thread of its own, so the main thread stays free; the
// destructor finishes requests under way, then joins that thread.
class LiveActionSampler final : public ActionSampler {
public:
    void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) override;
    void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) override;

private:
    quorvel::SerialExecutor waiter_;
};

}  // namespace brenlix::app
