/*
 * Answers each request on the waiter's thread: a fresh engine samples there, the wait blocks that
 * thread, and the result is posted to the caller's executor.
 */
#include "QuorvelBrenlix/Shell/Live/LiveActionSampler.h"

#include "BrenlixCore/Monitor/MonitorEngine.h"

namespace brenlix::app {

void LiveActionSampler::glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) {
    // The executor is captured by reference, so it must outlive the request.
    waiter_.submit([&deliverOn, done = std::move(done)]() mutable {
        SystemGlance result;
        {
            // This scope destroys the engine before the result is posted.
            MonitorEngine engine;
            result = engine.glance().get();
        }
        deliverOn.post([done = std::move(done), result]() mutable { done(result); });
    });
}

void LiveActionSampler::snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) {
    waiter_.submit([&deliverOn, done = std::move(done)]() mutable {
        MonitorSnapshot result;
        {
            MonitorEngine engine;
            result = engine.snapshot().get();
        }
        deliverOn.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

}  // namespace brenlix::app
