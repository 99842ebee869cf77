/*
 * Checks that kitMetrics() and kitLevel() turn a SuiteGlance into the suite's own metric and level
 * types without changing order, texts or values.
 */
#include <gtest/gtest.h>

#include "QuorvelBrenlix/Models/SuiteGlanceMetrics.h"

namespace brenlix::app {
namespace {

using quorvel::suite::GlanceLevel;
using quorvel::suite::GlanceMetric;

// The ids are not in alphabetical order and the levels all differ, so sorting or a mixed-up level
// would show.
TEST(SuiteGlanceMetrics, KeepOrderIdsLabelsUnitsAndLevels) {
    SuiteGlance glance;
    glance.level = SuiteGlance::Level::alert;
    glance.metrics = {{"mem", "Memory", 81.5, "%", SuiteGlance::Level::notice},
                      {"cpu", "CPU", 12, "%", SuiteGlance::Level::ok},
                      {"disk", "Disk", 4.25, "GB", SuiteGlance::Level::alert}};
    EXPECT_EQ(kitMetrics(glance), (std::vector<GlanceMetric>{{"mem", "Memory", 81.5, "%", GlanceLevel::notice},
                                                             {"cpu", "CPU", 12.0, "%", GlanceLevel::ok},
                                                             {"disk", "Disk", 4.25, "GB", GlanceLevel::alert}}));
    EXPECT_EQ(kitLevel(glance.level), GlanceLevel::alert);
    // A default glance has no metrics and gives an empty list.
    EXPECT_TRUE(kitMetrics(SuiteGlance()).empty());
}

}  // namespace
}  // namespace brenlix::app
