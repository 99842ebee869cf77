#include "BrenlixCore/Dock/DockBadgeSettings.h"

#include "Foundation/JsonWriter.h"

namespace brenlix {

nlohmann::json DockBadgeSettings::toJson() const {
    return nlohmann::json{{"memoryThreshold", memoryThreshold}, {"cpuThreshold", cpuThreshold}};
}

std::string DockBadgeSettings::encodedJson() const { return quorvel::writeJson(toJson()); }

std::optional<DockBadgeSettings> DockBadgeSettings::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto memory = json.find("memoryThreshold");
    const auto cpu = json.find("cpuThreshold");
    if (memory == json.end() || cpu == json.end()) return std::nullopt;
    // The parser gives every non-negative integer that fits 64 bits as unsigned;
    // negatives, fractions and larger values are the wrong type.
    if (!memory->is_number_unsigned() || !cpu->is_number()) return std::nullopt;
    DockBadgeSettings settings;
    settings.memoryThreshold = memory->get<std::uint64_t>();
    settings.cpuThreshold = cpu->get<double>();
    return settings;
}

std::optional<DockBadgeSettings> DockBadgeSettings::decodeJson(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::nullopt;
    return fromJson(json);
}

}  // namespace brenlix
