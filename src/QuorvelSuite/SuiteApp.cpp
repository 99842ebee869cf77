/*
 * Combines the raw-value ids with a catalog of names and flags to answer questions about an app.
 * File names and bundle identifiers are built from the id, the display names and the two flags
 * from the catalog. The catalog is indexed by the enumerator's number, which a compile-time check
 * keeps valid.
 */
#include "QuorvelSuite/SuiteApp.h"

#include <array>

namespace quorvel::suite {
namespace {

// The catalog beside the ids of the raw-value table, in the same order.
struct Entry {
    SuiteApp app;
    std::string_view name;
    bool participates;
    bool canHost;
};

constexpr std::array<Entry, 7> catalog{{
    {SuiteApp::brenlix, "Brenlix", true, true},
    {SuiteApp::tamsel, "Tamsel", true, false},
    {SuiteApp::orvik, "Orvik", false, false},
    {SuiteApp::kesmar, "Kesmar", true, true},
    {SuiteApp::fulbo, "Fulbo", true, true},
    {SuiteApp::wendi, "Wendi", false, false},
    {SuiteApp::pellin, "Pellin", true, true},
}};

// Enumerator number, raw-value table and catalog must agree at each index: kesmar is 3 in all of
// them. Moving a catalog row on its own stops the build.
constexpr bool catalogFollowsTheCases() {
    const auto cases = quorvel::allCases<SuiteApp>();
    if (cases.size() != catalog.size()) return false;
    for (std::size_t i = 0; i < catalog.size(); ++i)
        if (catalog[i].app != cases[i] || static_cast<std::size_t>(cases[i]) != i) return false;
    return true;
}
static_assert(catalogFollowsTheCases());

// A number outside the catalog, such as 7, makes at() throw std::out_of_range.
const Entry& entry(SuiteApp app) {
    return catalog.at(static_cast<std::size_t>(app));
}

constexpr std::string_view displayPrefix = "Quorvel ";

}  // namespace

std::string glanceFileName(SuiteApp app) {
    return std::string(rawValue(app)) + ".json";
}
std::string bundleIdentifier(SuiteApp app) {
    return "com.quorvel." + std::string(rawValue(app));
}
std::string displayName(SuiteApp app) {
    return std::string(displayPrefix) + std::string(entry(app).name);
}
std::string shortName(SuiteApp app) {
    return displayName(app).substr(displayPrefix.size());
}
bool participates(SuiteApp app) {
    return entry(app).participates;
}
bool canHost(SuiteApp app) {
    return entry(app).canHost;
}

}  // namespace quorvel::suite
