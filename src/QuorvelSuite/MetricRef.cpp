/*
 * Converts a metric reference to JSON and back, going through the app's raw value and refusing
 * input that names no known app.
 */
#include "QuorvelSuite/MetricRef.h"

#include <nlohmann/json.hpp>

namespace quorvel::suite {

nlohmann::json MetricRef::toJson() const {
    return nlohmann::json{{"app", std::string(rawValue(app))}, {"metric", metric}};
}

std::optional<MetricRef> MetricRef::fromJson(const JSONValue& value) {
    const JSONValue::Object* object = value.asObject();
    if (object == nullptr || object->empty()) return std::nullopt;
    auto app = object->find("app");
    auto metric = object->find("metric");
    if (app == object->end() || metric == object->end()) return std::nullopt;
    const std::string* appId = app->second.asString();
    const std::string* metricId = metric->second.asString();
    if (appId == nullptr || metricId == nullptr) return std::nullopt;
    std::optional<SuiteApp> known = fromRawValue<SuiteApp>(*appId);
    if (!known) return std::nullopt;
    // The metric id is taken unchecked, even when empty; an app id outside the catalog has already
    // rejected the whole reference.
    return MetricRef(*known, *metricId);
}

}  // namespace quorvel::suite
