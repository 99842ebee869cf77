/*
 * Translates a suite glance into the metrics of a glance record, one for each source metric and in
 * the same order, with kitMetrics() passing every level through kitLevel().
 */
#include "QuorvelBrenlix/Models/SuiteGlanceMetrics.h"

namespace brenlix::app {

quorvel::suite::GlanceLevel kitLevel(SuiteGlance::Level level) {
    switch (level) {
        case SuiteGlance::Level::ok: return quorvel::suite::GlanceLevel::ok;
        case SuiteGlance::Level::notice: return quorvel::suite::GlanceLevel::notice;
        case SuiteGlance::Level::alert: return quorvel::suite::GlanceLevel::alert;
    }
    // Reached only by a value outside the three enumerators, for example one cast from an integer;
    // it counts as ok.
    return quorvel::suite::GlanceLevel::ok;
}

std::vector<quorvel::suite::GlanceMetric> kitMetrics(const SuiteGlance& glance) {
    std::vector<quorvel::suite::GlanceMetric> metrics;
    metrics.reserve(glance.metrics.size());
    for (const SuiteGlance::Metric& metric : glance.metrics) {
        metrics.emplace_back(metric.id, metric.label, quorvel::suite::MetricValue::number(metric.value), metric.unit,
                             kitLevel(metric.level));
    }
    return metrics;
}

}  // namespace brenlix::app
