#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace brenlix {

// When a dock icon gets a badge, and when the badge is heavy (four times the threshold).
struct DockBadgeSettings {
    std::uint64_t memoryThreshold = 524288000;  // 500 MiB
    double cpuThreshold = 10.0;                 // percent of one core

    // {"cpuThreshold": number, "memoryThreshold": unsigned integer}
    nlohmann::json toJson() const;
    std::string encodedJson() const;
    // Both keys are required with the right types; other keys are ignored.
    static std::optional<DockBadgeSettings> fromJson(const nlohmann::json& json);
    static std::optional<DockBadgeSettings> decodeJson(std::string_view text);

    bool operator==(const DockBadgeSettings&) const = default;
};

}  // namespace brenlix
