#include "BrenlixCore/Alerts/AlertSettings.h"

#include "Foundation/JsonWriter.h"

namespace brenlix {
namespace {

bool readBool(const nlohmann::json& json, const char* key, bool& out) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_boolean()) return false;
    out = found->get<bool>();
    return true;
}

// The parser gives every non-negative integer that fits 64 bits as unsigned;
// negatives, fractions and larger values are the wrong type.
bool readUnsigned(const nlohmann::json& json, const char* key, std::uint64_t& out) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number_unsigned()) return false;
    out = found->get<std::uint64_t>();
    return true;
}

}  // namespace

bool AlertSettings::isEnabled(AlertKind kind) const {
    switch (kind) {
    case AlertKind::memoryPressure: return memoryPressureEnabled;
    case AlertKind::lowDisk: return lowDiskEnabled;
    case AlertKind::heavyApp: return heavyAppEnabled;
    }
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

std::string AlertSettings::encodedJson() const { return quorvel::writeJson(toJson()); }

std::optional<AlertSettings> AlertSettings::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    AlertSettings settings;
    if (!readBool(json, "memoryPressureEnabled", settings.memoryPressureEnabled) ||
        !readBool(json, "lowDiskEnabled", settings.lowDiskEnabled) ||
        !readBool(json, "heavyAppEnabled", settings.heavyAppEnabled) ||
        !readUnsigned(json, "lowDiskThreshold", settings.lowDiskThreshold) ||
        !readUnsigned(json, "heavyAppThreshold", settings.heavyAppThreshold)) {
        return std::nullopt;
    }
    return settings;
}

std::optional<AlertSettings> AlertSettings::decodeJson(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::nullopt;
    return fromJson(json);
}

}  // namespace brenlix
