#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "Foundation/RawValue.h"

namespace brenlix {

// The three background alerts, in the order they are evaluated and posted.
enum class AlertKind { memoryPressure, lowDisk, heavyApp };

}  // namespace brenlix

// The case names; notification identifiers are built from them.
template <>
struct quorvel::RawValues<brenlix::AlertKind> {
    using E = brenlix::AlertKind;
    static constexpr std::array<std::pair<E, std::string_view>, 3> table{
        {{E::memoryPressure, "memoryPressure"}, {E::lowDisk, "lowDisk"}, {E::heavyApp, "heavyApp"}}};
};

namespace brenlix {

using quorvel::rawValue;

inline constexpr std::span<const AlertKind> allAlertKinds = quorvel::allCases<AlertKind>();
inline std::optional<AlertKind> alertKindFromRaw(std::string_view raw) {
    return quorvel::fromRawValue<AlertKind>(raw);
}

}  // namespace brenlix
