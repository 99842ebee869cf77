#pragma once

#include <memory>

#include "BrenlixCore/Monitor/MonitorEngine.h"
#include "QuorvelBrenlix/Models/MonitorSource.h"

namespace brenlix::app {

// The live source: a monitor engine of its own. Destroying it waits for the
// pass in progress and drops results not yet delivered.
std::unique_ptr<MonitorSource> makeEngineMonitorSource();
std::unique_ptr<MonitorSource> makeEngineMonitorSource(std::unique_ptr<MonitorEngine> engine);

}  // namespace brenlix::app
