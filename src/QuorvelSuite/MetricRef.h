#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "QuorvelSuite/JSONValue.h"
#include "QuorvelSuite/SuiteApp.h"

namespace quorvel::suite {

// Names one metric of one app: the metric id within that app's glance record.
struct MetricRef {
    SuiteApp app = SuiteApp::brenlix;
    std::string metric;

    MetricRef(SuiteApp app, std::string metric) : app(app), metric(std::move(metric)) {}

    // {"app": catalog id, "metric": id}, both required.
    nlohmann::json toJson() const;
    // A non-empty object whose "app" is a catalog id and whose "metric" is a
    // string; further keys are ignored.
    static std::optional<MetricRef> fromJson(const JSONValue& value);

    friend bool operator==(const MetricRef&, const MetricRef&) = default;
};

}  // namespace quorvel::suite

template <>
struct std::hash<quorvel::suite::MetricRef> {
    std::size_t operator()(const quorvel::suite::MetricRef& ref) const noexcept {
        return std::hash<std::string>{}(ref.metric) * 31 + static_cast<std::size_t>(ref.app);
    }
};
