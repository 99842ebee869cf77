/*
 * Pins down the SuiteApp catalog: the ids, their order, the role of each app, and the names and
 * file names built from the id. Each test walks allCases() or compares with it, so adding,
 * renaming or reordering an app shows up here.
 */
#include "QuorvelSuite/SuiteApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace quorvel::suite {
namespace {

// What peers rely on: the ids (file names, records and settings carry them) in
// catalog order, and which apps take part and which compete for the host lock.
TEST(SuiteApp, WireIdsAndRolesInCatalogOrder) {
    std::vector<std::string> ids;
    std::vector<std::string> participants;
    std::vector<std::string> hosts;
    for (SuiteApp app : allCases<SuiteApp>()) {
        // Hosts are a subset of participants: "tamsel" takes part but cannot host, while "orvik"
        // and "wendi" do neither.
        ids.emplace_back(rawValue(app));
        if (participates(app)) participants.emplace_back(rawValue(app));
        if (canHost(app)) hosts.emplace_back(rawValue(app));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"brenlix", "tamsel", "orvik", "kesmar", "fulbo", "wendi", "pellin"}));
    EXPECT_EQ(participants, (std::vector<std::string>{"brenlix", "tamsel", "kesmar", "fulbo", "pellin"}));
    EXPECT_EQ(hosts, (std::vector<std::string>{"brenlix", "kesmar", "fulbo", "pellin"}));
}

TEST(SuiteApp, NamesAndFilesFollowFromTheId) {
    std::set<std::string> seen;
    for (SuiteApp app : allCases<SuiteApp>()) {
        const std::string id(rawValue(app));
        SCOPED_TRACE(id);
        EXPECT_TRUE(seen.insert(id).second) << "ids are unique";
        EXPECT_EQ(fromRawValue<SuiteApp>(id), app);
        EXPECT_EQ(glanceFileName(app), id + ".json");
        EXPECT_EQ(bundleIdentifier(app), "com.quorvel." + id);
        std::string name = id;
        // Plain ASCII arithmetic, valid because the ids start with a lowercase letter: 't' becomes
        // 'T', so "tamsel" gives "Tamsel" and "Quorvel Tamsel".
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        EXPECT_EQ(shortName(app), name);
        EXPECT_EQ(displayName(app), "Quorvel " + name);
    }
}

// Matching neither trims nor folds case, and a file name is not accepted in place of the id.
TEST(SuiteApp, IdsAreRecognisedOnlyExactly) {
    for (const char* text : {"Brenlix", "brenlix ", " brenlix", "BRENLIX", "", "brenlix.json", "quorvel"}) {
        EXPECT_EQ(fromRawValue<SuiteApp>(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(SuiteApp, OrderFollowsTheCatalog) {
    // Catalog order is not alphabetical: orvik comes before kesmar.
    EXPECT_LT(SuiteApp::orvik, SuiteApp::kesmar);
    EXPECT_LT(SuiteApp::brenlix, SuiteApp::pellin);
    std::vector<SuiteApp> shuffled{SuiteApp::pellin, SuiteApp::orvik,  SuiteApp::brenlix, SuiteApp::wendi,
                                   SuiteApp::kesmar, SuiteApp::tamsel, SuiteApp::fulbo};
    std::sort(shuffled.begin(), shuffled.end());
    const auto all = allCases<SuiteApp>();
    // The four-iterator form also fails when the lengths differ.
    EXPECT_TRUE(std::equal(shuffled.begin(), shuffled.end(), all.begin(), all.end()));
}

}  // namespace
}  // namespace quorvel::suite
