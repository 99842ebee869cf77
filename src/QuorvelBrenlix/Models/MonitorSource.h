#pragma once

#include <functional>
#include <memory>

#include "BrenlixCore/Monitor/MonitorEngine.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "BrenlixCore/Monitor/SystemStats.h"
#include "Foundation/Executor.h"

namespace brenlix::app {

// Where the monitor model gets its samples. Each request runs once and its
// `done` is posted on `deliverOn`; requests are served in the order made.
class MonitorSource {
public:
    virtual ~MonitorSource() = default;
    virtual void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) = 0;
    virtual void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) = 0;
};

}  // namespace brenlix::app
