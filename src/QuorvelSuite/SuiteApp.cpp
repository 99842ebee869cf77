#include "QuorvelSuite/SuiteApp.h"

#include <array>

namespace quorvel::suite {
namespace {

struct Entry {
    SuiteApp app;
    std::string_view id;
    std::string_view name;
    bool participates;
    bool canHost;
};

constexpr std::array<Entry, 7> catalog{{
    {SuiteApp::brenlix, "brenlix", "Brenlix", true, true},
    {SuiteApp::tamsel, "tamsel", "Tamsel", true, false},
    {SuiteApp::orvik, "orvik", "Orvik", false, false},
    {SuiteApp::kesmar, "kesmar", "Kesmar", true, true},
    {SuiteApp::fulbo, "fulbo", "Fulbo", true, true},
    {SuiteApp::wendi, "wendi", "Wendi", false, false},
    {SuiteApp::pellin, "pellin", "Pellin", true, true},
}};

constexpr std::array<SuiteApp, 7> cases{SuiteApp::brenlix, SuiteApp::tamsel, SuiteApp::orvik,
                                        SuiteApp::kesmar,  SuiteApp::fulbo,  SuiteApp::wendi,
                                        SuiteApp::pellin};

const Entry& entry(SuiteApp app) { return catalog.at(static_cast<std::size_t>(app)); }

constexpr std::string_view displayPrefix = "Quorvel ";

}  // namespace

template <>
std::optional<SuiteApp> fromRawValue<SuiteApp>(std::string_view text) {
    for (const auto& e : catalog) {
        if (e.id == text) return e.app;
    }
    return std::nullopt;
}

template <>
std::span<const SuiteApp> allCases<SuiteApp>() {
    return cases;
}

std::string_view rawValue(SuiteApp app) { return entry(app).id; }
std::string glanceFileName(SuiteApp app) { return std::string(entry(app).id) + ".json"; }
std::string bundleIdentifier(SuiteApp app) { return "com.quorvel." + std::string(entry(app).id); }
std::string displayName(SuiteApp app) { return std::string(displayPrefix) + std::string(entry(app).name); }
std::string shortName(SuiteApp app) { return displayName(app).substr(displayPrefix.size()); }
bool participates(SuiteApp app) { return entry(app).participates; }
bool canHost(SuiteApp app) { return entry(app).canHost; }

}  // namespace quorvel::suite
