#include "QuorvelBrenlix/Models/SuiteGlanceMetrics.h"

namespace brenlix::app {

quorvel::suite::GlanceLevel kitLevel(SuiteGlance::Level level) {
    // Mapped by raw text; a text the suite does not know would give ok.
    return quorvel::suite::fromRawValue<quorvel::suite::GlanceLevel>(rawValue(level))
        .value_or(quorvel::suite::GlanceLevel::ok);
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
