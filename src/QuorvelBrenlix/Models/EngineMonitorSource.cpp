/*
 * Starts each engine request on the caller's thread and lets one serial waiter block on the
 * returned future, so results are posted in request order and the caller never waits.
 */
#include "QuorvelBrenlix/Models/FutureDelivery.h"
#include "QuorvelBrenlix/Models/MonitorSource.h"

namespace brenlix::app {
namespace {

class EngineMonitorSource final : public MonitorSource {
public:
    explicit EngineMonitorSource(std::unique_ptr<MonitorEngine> engine) : engine_(std::move(engine)) {}
    void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) override {
        // The engine call comes first, before the waiter is involved; `deliverOn` is kept by
        // reference until the result is posted and must live that long.
        deliverFuture(waiter_, engine_->snapshot(), deliverOn, std::move(done));
    }
    void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) override {
        deliverFuture(waiter_, engine_->glance(), deliverOn, std::move(done));
    }

private:
    std::unique_ptr<MonitorEngine> engine_;
    quorvel::SerialExecutor waiter_;  // last: drained while the engine still exists
};

}  // namespace

std::unique_ptr<MonitorSource> makeEngineMonitorSource() {
    return makeEngineMonitorSource(std::make_unique<MonitorEngine>());
}

std::unique_ptr<MonitorSource> makeEngineMonitorSource(std::unique_ptr<MonitorEngine> engine) {
    return std::make_unique<EngineMonitorSource>(std::move(engine));
}

}  // namespace brenlix::app
