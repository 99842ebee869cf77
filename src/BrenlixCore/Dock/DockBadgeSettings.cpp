/*
 * Converts the badge thresholds to JSON and back. Decoding is all or nothing: text is parsed, then
 * both fields are read, and a DecodeError at either stage gives an absent result.
 */
#include "BrenlixCore/Dock/DockBadgeSettings.h"

#include <nlohmann/json.hpp>

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWriter.h"

namespace brenlix {

nlohmann::json DockBadgeSettings::toJson() const {
    return nlohmann::json{{"memoryThreshold", memoryThreshold}, {"cpuThreshold", cpuThreshold}};
}

std::string DockBadgeSettings::encodedJson() const {
    return quorvel::writeJson(toJson());
}

std::optional<DockBadgeSettings> DockBadgeSettings::fromJson(const nlohmann::json& json) {
    namespace read = quorvel::jsonread;
    try {
        const nlohmann::json& object = read::object(json);
        DockBadgeSettings settings;
        // A missing key or wrong type throws before `settings` is returned, so the defaults never
        // stand in for a bad value.
        settings.memoryThreshold = read::required<std::uint64_t>(object, "memoryThreshold");
        settings.cpuThreshold = read::required<double>(object, "cpuThreshold");
        return settings;
    } catch (const read::DecodeError&) {
        return std::nullopt;
    }
}

std::optional<DockBadgeSettings> DockBadgeSettings::decodeJson(std::string_view text) {
    // This handler covers parse; fromJson catches its own decode errors.
    try {
        return fromJson(quorvel::jsonread::parse(text));
    } catch (const quorvel::jsonread::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace brenlix
