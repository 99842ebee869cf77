#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BrenlixCore/Monitor/SystemStats.h"
#include "Foundation/RawValue.h"

namespace brenlix {

// This app's level and numbers for the suite's glance record. Kept apart from
// the suite library: its own level and metric types, mapped by raw value.
struct SuiteGlance {
    enum class Level { ok, notice, alert };

    struct Metric {
        std::string id;
        std::string label;
        double value = 0;
        std::string unit;
        Level level = Level::ok;

        bool operator==(const Metric&) const = default;
    };

    Level level = Level::ok;
    std::vector<Metric> metrics;  // "mem", "cpu", "disk", each only when known

    SuiteGlance() = default;
    explicit SuiteGlance(const SystemGlance& glance);

    bool operator==(const SuiteGlance&) const = default;
};

}  // namespace brenlix

template <>
struct quorvel::RawValues<brenlix::SuiteGlance::Level> {
    using E = brenlix::SuiteGlance::Level;
    static constexpr std::array<std::pair<E, std::string_view>, 3> table{
        {{E::ok, "ok"}, {E::notice, "notice"}, {E::alert, "alert"}}};
};

namespace brenlix {

using quorvel::rawValue;

inline std::optional<SuiteGlance::Level> suiteGlanceLevelFromRaw(std::string_view raw) {
    return quorvel::fromRawValue<SuiteGlance::Level>(raw);
}

}  // namespace brenlix
