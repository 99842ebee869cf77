#pragma once

#include "QuorvelSuite/RawValue.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::suite {

// The seven apps of the suite in catalog order; `<` follows that order and the
// raw value (the catalog id) equals the case name.
enum class SuiteApp : std::uint8_t { brenlix, tamsel, orvik, kesmar, fulbo, wendi, pellin };

template <>
std::optional<SuiteApp> fromRawValue<SuiteApp>(std::string_view text);
template <>
std::span<const SuiteApp> allCases<SuiteApp>();

std::string_view rawValue(SuiteApp app);         // "brenlix"
std::string glanceFileName(SuiteApp app);        // "brenlix.json"
std::string bundleIdentifier(SuiteApp app);      // "com.quorvel.brenlix"
std::string displayName(SuiteApp app);           // "Quorvel Brenlix"
std::string shortName(SuiteApp app);             // "Brenlix"
bool participates(SuiteApp app);                 // publishes glances, counts towards the suite
bool canHost(SuiteApp app);                      // competes for the host lock

}  // namespace quorvel::suite
