/*
 * Converts alert kinds to their text names and back; the way back compares against the same names,
 * so matching is exact and unknown text gives nullopt.
 */
#include "BrenlixCore/Alerts/AlertKind.h"

namespace brenlix {

std::string_view rawValue(AlertKind kind) {
    switch (kind) {
    case AlertKind::memoryPressure: return "memoryPressure";
    case AlertKind::lowDisk: return "lowDisk";
    case AlertKind::heavyApp: return "heavyApp";
    }
    return "memoryPressure";
}

std::optional<AlertKind> alertKindFromRaw(std::string_view raw) {
    for (AlertKind kind : allAlertKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

}  // namespace brenlix
