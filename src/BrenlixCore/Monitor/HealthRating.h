#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "BrenlixCore/Monitor/SystemStats.h"
#include "Foundation/RawValue.h"

namespace brenlix {

// From best to worst.
enum class Rating { great, good, fair, poor };

}  // namespace brenlix

// "Great", "Good", "Fair", "Poor": shown as they stand.
template <>
struct quorvel::RawValues<brenlix::Rating> {
    using E = brenlix::Rating;
    static constexpr std::array<std::pair<E, std::string_view>, 4> table{
        {{E::great, "Great"}, {E::good, "Good"}, {E::fair, "Fair"}, {E::poor, "Poor"}}};
};

namespace brenlix {

using quorvel::rawValue;

inline constexpr std::span<const Rating> allRatings = quorvel::allCases<Rating>();
// Exactly those words.
inline std::optional<Rating> ratingFromRaw(std::string_view raw) {
    return quorvel::fromRawValue<Rating>(raw);
}

// Plain-language grades of one system sample.
struct HealthRating {
    Rating memory = Rating::great;
    std::optional<Rating> cpu;  // absent while the sample has no CPU load
    Rating disk = Rating::great;
    Rating thermal = Rating::great;

    HealthRating() = default;
    HealthRating(Rating memory, std::optional<Rating> cpu, Rating disk, Rating thermal)
            : memory(memory), cpu(cpu), disk(disk), thermal(thermal) {}
    explicit HealthRating(const SystemStats& stats);

    // The rules behind each grade; disk and memory thresholds are binary gigabytes.
    struct Rules {
        static Rating memory(MemoryPressure pressure, std::uint64_t swapUsed);
        static Rating cpu(double load);  // a load that is not a number is poor
        static Rating disk(std::uint64_t free);
        static Rating thermal(ThermalLevel level);
    };

    bool operator==(const HealthRating&) const = default;
};

}  // namespace brenlix
