#include "QuorvelSuite/SuiteApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorvel::suite {
namespace {

struct CatalogRow {
    SuiteApp app;
    const char* id;
    const char* shortName;
    bool participates;
    bool canHost;
};

TEST(SuiteApp, CatalogValues) {
    const std::vector<CatalogRow> rows{
        {SuiteApp::brenlix, "brenlix", "Brenlix", true, true},
        {SuiteApp::tamsel, "tamsel", "Tamsel", true, false},
        {SuiteApp::orvik, "orvik", "Orvik", false, false},
        {SuiteApp::kesmar, "kesmar", "Kesmar", true, true},
        {SuiteApp::fulbo, "fulbo", "Fulbo", true, true},
        {SuiteApp::wendi, "wendi", "Wendi", false, false},
        {SuiteApp::pellin, "pellin", "Pellin", true, true},
    };
    const auto all = allCases<SuiteApp>();
    ASSERT_EQ(all.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CatalogRow& row = rows[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(all[i], row.app) << "catalog order";
        EXPECT_EQ(rawValue(row.app), row.id);
        EXPECT_EQ(fromRawValue<SuiteApp>(row.id), row.app);
        EXPECT_EQ(glanceFileName(row.app), std::string(row.id) + ".json");
        EXPECT_EQ(bundleIdentifier(row.app), std::string("com.quorvel.") + row.id);
        EXPECT_EQ(displayName(row.app), std::string("Quorvel ") + row.shortName);
        EXPECT_EQ(shortName(row.app), row.shortName);
        EXPECT_EQ(participates(row.app), row.participates);
        EXPECT_EQ(canHost(row.app), row.canHost);
    }
}

TEST(SuiteApp, IdsAreRecognisedOnlyExactly) {
    for (const char* text : {"Brenlix", "brenlix ", " brenlix", "BRENLIX", "", "brenlix.json", "quorvel"}) {
        EXPECT_EQ(fromRawValue<SuiteApp>(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(SuiteApp, OrderFollowsTheCatalog) {
    EXPECT_LT(SuiteApp::orvik, SuiteApp::kesmar);
    EXPECT_LT(SuiteApp::brenlix, SuiteApp::pellin);
    std::vector<SuiteApp> shuffled{SuiteApp::pellin, SuiteApp::orvik, SuiteApp::brenlix, SuiteApp::wendi,
                                   SuiteApp::kesmar, SuiteApp::tamsel, SuiteApp::fulbo};
    std::sort(shuffled.begin(), shuffled.end());
    const auto all = allCases<SuiteApp>();
    EXPECT_TRUE(std::equal(shuffled.begin(), shuffled.end(), all.begin(), all.end()));
}

}  // namespace
}  // namespace quorvel::suite
