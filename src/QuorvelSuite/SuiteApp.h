#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/RawValue.h"

namespace quorvel::suite {

// The seven apps of the suite in catalog order; `<` follows that order and the
// raw value (the catalog id) equals the case name.
enum class SuiteApp : std::uint8_t { brenlix, tamsel, orvik, kesmar, fulbo, wendi, pellin };

// The suite's enumerations travel as fixed id strings, through the one
// raw-value scheme: rawValue(SuiteApp::brenlix) == "brenlix",
// fromRawValue<SuiteApp>("brenlix") (exact match only), allCases<SuiteApp>().
using quorvel::allCases;
using quorvel::fromRawValue;
using quorvel::rawValue;

}  // namespace quorvel::suite

template <>
struct quorvel::RawValues<quorvel::suite::SuiteApp> {
    using E = quorvel::suite::SuiteApp;
    static constexpr std::array<std::pair<E, std::string_view>, 7> table{{
        {E::brenlix, "brenlix"},
        {E::tamsel, "tamsel"},
        {E::orvik, "orvik"},
        {E::kesmar, "kesmar"},
        {E::fulbo, "fulbo"},
        {E::wendi, "wendi"},
        {E::pellin, "pellin"},
    }};
};

namespace quorvel::suite {

std::string glanceFileName(SuiteApp app);    // "brenlix.json"
std::string bundleIdentifier(SuiteApp app);  // "com.quorvel.brenlix"
std::string displayName(SuiteApp app);       // "Quorvel Brenlix"
std::string shortName(SuiteApp app);         // "Brenlix"
bool participates(SuiteApp app);             // publishes glances, counts towards the suite
bool canHost(SuiteApp app);                  // competes for the host lock

}  // namespace quorvel::suite
