#pragma once

#include <optional>
#include <string_view>

namespace brenlix {

// The three background alerts, in the order they are evaluated and posted.
enum class AlertKind { memoryPressure, lowDisk, heavyApp };

inline constexpr AlertKind allAlertKinds[] = {AlertKind::memoryPressure, AlertKind::lowDisk, AlertKind::heavyApp};
std::string_view rawValue(AlertKind kind);  // the case name; notification identifiers are built from it
std::optional<AlertKind> alertKindFromRaw(std::string_view raw);

}  // namespace brenlix
