/*
 * Converts the alert switches and thresholds to JSON and back, and answers whether one kind of
 * alert is switched on. Writing builds an object and hands it to the shared writer; reading goes
 * from text to parsed value to settings, and yields either a complete settings object or nothing.
 */
#include "BrenlixCore/Alerts/AlertSettings.h"

#include <nlohmann/json.hpp>

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWriter.h"

namespace brenlix {
bool AlertSettings::isEnabled(AlertKind kind) const {
    switch (kind) {
        case AlertKind::memoryPressure:
            return memoryPressureEnabled;
        case AlertKind::lowDisk:
            return lowDiskEnabled;
        case AlertKind::heavyApp:
            return heavyAppEnabled;
    }
    // Each enumerator returns above, so only a value outside the enum gets here, and it counts as
    // switched off.
    return false;
}

nlohmann::json AlertSettings::toJson() const {
    return nlohmann::json{
        {"memoryPressureEnabled", memoryPressureEnabled},
        {"lowDiskEnabled", lowDiskEnabled},
        {"heavyAppEnabled", heavyAppEnabled},
        {"lowDiskThreshold", lowDiskThreshold},
        {"heavyAppThreshold", heavyAppThreshold},
    };
}

std::string AlertSettings::encodedJson() const {
    return quorvel::writeJson(toJson());
}

std::optional<AlertSettings> AlertSettings::fromJson(const nlohmann::json& json) {
    namespace read = quorvel::jsonread;
    try {
        const nlohmann::json& object = read::object(json);
        // Starts from the defaults, but a failure part-way discards the whole object, so stored
        // and default values never mix.
        AlertSettings settings;
        settings.memoryPressureEnabled = read::required<bool>(object, "memoryPressureEnabled");
        settings.lowDiskEnabled = read::required<bool>(object, "lowDiskEnabled");
        settings.heavyAppEnabled = read::required<bool>(object, "heavyAppEnabled");
        settings.lowDiskThreshold = read::required<std::uint64_t>(object, "lowDiskThreshold");
        settings.heavyAppThreshold = read::required<std::uint64_t>(object, "heavyAppThreshold");
        return settings;
    } catch (const read::DecodeError&) {
        return std::nullopt;
    }
}

std::optional<AlertSettings> AlertSettings::decodeJson(std::string_view text) {
    try {
        // The catch below serves the parse step; fromJson already turns its own decode errors into
        // nullopt.
        return fromJson(quorvel::jsonread::parse(text));
    } catch (const quorvel::jsonread::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace brenlix
