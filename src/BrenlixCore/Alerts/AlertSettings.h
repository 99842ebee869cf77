#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "BrenlixCore/Alerts/AlertKind.h"

namespace brenlix {

// The user's alert switches and thresholds.
struct AlertSettings {
    bool memoryPressureEnabled = true;
    bool lowDiskEnabled = true;
    bool heavyAppEnabled = true;
    std::uint64_t lowDiskThreshold = 10000000000ULL;  // 10 GB; alert below it
    std::uint64_t heavyAppThreshold = 8589934592ULL;  // 8 GiB; alert above it

    bool isEnabled(AlertKind kind) const;

    // One object with the five fields as keys.
    nlohmann::json toJson() const;
    std::string encodedJson() const;
    // All five keys are required with the right types; other keys are ignored.
    static std::optional<AlertSettings> fromJson(const nlohmann::json& json);
    static std::optional<AlertSettings> decodeJson(std::string_view text);

    bool operator==(const AlertSettings&) const = default;
};

}  // namespace brenlix
