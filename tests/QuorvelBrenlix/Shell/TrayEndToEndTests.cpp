#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "QuorvelBrenlix/Shell/EndToEndRun.h"
#include "Support/Requirement.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

// The real program's tray icon on a light and a dark tint2 panel (neither
// advertises tray colours) and on icewm's own light-grey tray, for each
// display choice; see scripts/tray_e2e.sh. One panel per test, so that each
// panel's start may take its time on a loaded machine within the test's limit.
class TrayEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(TrayEndToEnd, TheIconStandsOutOnThePanelAndEachChoiceLooksDifferent) {
    const std::string missing = testing::firstMissing(
        {"Xvfb", "openbox", "tint2", "icewm", "xdotool", "import", "compare", "dbus-run-session"});
    if (!missing.empty()) QUORVEL_SKIP_OR_FAIL_IN_CI(missing + " is needed (scripts/setup installs it)");
    const std::string panel = GetParam();
    quorvel::testing::TemporaryFolder work;
    const std::string shots = testing::shotsFolder("tray");
    const testing::ScriptRun run = testing::runScriptUnderBus(
        testing::scriptPath("tray_e2e.sh"), {testing::programPath(), shots, work.path().string() + "/tray", panel});
    EXPECT_EQ(run.status, 0);
    for (const char* step : {"-iconOnly", "-bar", "-barAndPercent", "-choices-differ"}) {
        const std::string name = panel + step;
        ASSERT_TRUE(run.ran(name));
        EXPECT_TRUE(run.passed(name));
    }
    EXPECT_TRUE(std::filesystem::exists(shots + "/" + panel + ".png")) << panel;
}

INSTANTIATE_TEST_SUITE_P(Panels, TrayEndToEnd, ::testing::Values("tint2-light", "tint2-dark", "icewm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The real program follows a fake settings portal's colour scheme while its
// dashboard and the expanded floating monitor are open; see scripts/appearance_e2e.sh.
TEST(AppearanceEndToEnd, AnOpenDashboardAndTheFloatingMonitorFollowThePortalFromDarkToLightAndBack) {
    const std::string missing =
        testing::firstMissing({"Xvfb", "openbox", "tint2", "xdotool", "import", "dbus-run-session"});
    if (!missing.empty()) QUORVEL_SKIP_OR_FAIL_IN_CI(missing + " is needed (scripts/setup installs it)");
    quorvel::testing::TemporaryFolder work;
    const std::string shots = testing::shotsFolder("appearance");
    const testing::ScriptRun run = testing::runScriptUnderBus(
        testing::scriptPath("appearance_e2e.sh"),
        {testing::programPath(), QUORVEL_TEST_HELPER_DIR, shots, work.path().string() + "/appearance"});
    EXPECT_EQ(run.status, 0);
    for (const char* step : {"opens-dark", "floating-dark", "turns-light", "floating-light", "turns-dark-again"}) {
        ASSERT_TRUE(run.ran(step));
        EXPECT_TRUE(run.passed(step));
    }
    for (const char* shot : {"dashboard-dark", "dashboard-light", "floating-dark", "floating-light"})
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;
}

}  // namespace
}  // namespace brenlix::app
