#pragma once

#include <vector>

#include "BrenlixCore/Monitor/SuiteGlance.h"
#include "QuorvelSuite/GlanceRecord.h"

namespace brenlix::app {

// The monitor's suite glance as the metrics of a glance record: same id,
// label and unit, the value as a number, the level of the same name. The
// glance's overall level is handed on by the caller.
std::vector<quorvel::suite::GlanceMetric> kitMetrics(const SuiteGlance& glance);

// The level of the same name.
quorvel::suite::GlanceLevel kitLevel(SuiteGlance::Level level);

}  // namespace brenlix::app
