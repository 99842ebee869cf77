/*
 * Adapts a monitor engine to the source interface: both requests go straight to the engine with
 * their executor and callback, and the source adds no state or threading of its own.
 */
#include "QuorvelBrenlix/Shell/Live/EngineMonitorSource.h"

namespace brenlix::app {
namespace {

class EngineMonitorSource final : public MonitorSource {
public:
    explicit EngineMonitorSource(std::unique_ptr<MonitorEngine> engine) : engine_(std::move(engine)) {}
    void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) override {
        engine_->snapshot(deliverOn, std::move(done));
    }
    void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) override {
        engine_->glance(deliverOn, std::move(done));
    }

private:
    // Sole owner, so the engine ends with the source; both requests dereference it, so it must not
    // be null.
    std::unique_ptr<MonitorEngine> engine_;
};

}  // namespace

std::unique_ptr<MonitorSource> makeEngineMonitorSource() {
    return makeEngineMonitorSource(std::make_unique<MonitorEngine>());
}

std::unique_ptr<MonitorSource> makeEngineMonitorSource(std::unique_ptr<MonitorEngine> engine) {
    return std::make_unique<EngineMonitorSource>(std::move(engine));
}

}  // namespace brenlix::app
