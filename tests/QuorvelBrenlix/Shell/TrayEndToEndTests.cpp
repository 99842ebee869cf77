#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The real program's tray icon on a light and a dark tint2 panel (neither
// advertises tray colours) and on icewm's own light-grey tray, for each
// display choice; see scripts/tray_e2e.sh.
TEST(TrayEndToEnd, TheIconStandsOutOnLightAndDarkPanelsAndEachChoiceLooksDifferent) {
    const bool ci = std::getenv("CI") != nullptr;
    for (const char* tool : {"Xvfb", "openbox", "tint2", "icewm", "xdotool", "import", "compare", "dbus-run-session"}) {
        if (!onPath(tool)) {
            if (ci) FAIL() << tool << " is needed (scripts/setup installs it)";
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    quorvel::testing::TemporaryFolder work;
    const std::string script = std::string(QUORVEL_TEST_SOURCE_DIR) + "/QuorvelBrenlix/Shell/scripts/tray_e2e.sh";
    const std::string program = std::string(QUORVEL_BINARY_DIR) + "/src/QuorvelBrenlix/quorvel-brenlix";
    const std::string shots = std::string(QUORVEL_BINARY_DIR) + "/screenshots/tray";
    const char* panels[] = {"tint2-light", "tint2-dark", "icewm"};
    quorvel::testing::ChildProcess run(
        "/usr/bin/dbus-run-session",
        {"--", "/bin/bash", script, program, shots, work.path().string() + "/tray", "tint2-light tint2-dark icewm"});
    std::map<std::string, std::string> steps;
    std::ostringstream transcript;
    for (std::string line; !(line = run.readLine()).empty();) {
        transcript << line << "\n";
        std::istringstream words(line);
        std::string verdict, step;
        words >> verdict >> step;
        if (verdict == "ok" || verdict == "fail") steps[step] = line;
    }
    EXPECT_EQ(run.wait(), 0);
    for (const char* panel : panels) {
        for (const char* step : {"-iconOnly", "-bar", "-barAndPercent", "-choices-differ"}) {
            const std::string name = std::string(panel) + step;
            ASSERT_TRUE(steps.count(name)) << name << " did not run:\n" << transcript.str();
            EXPECT_EQ(steps[name].rfind("ok ", 0), 0u) << steps[name] << "\n" << transcript.str();
        }
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + panel + ".png")) << panel;
    }
}

// The real program follows a fake settings portal's colour scheme while its
// dashboard and the expanded floating monitor are open; see scripts/appearance_e2e.sh.
TEST(AppearanceEndToEnd, AnOpenDashboardAndTheFloatingMonitorFollowThePortalFromDarkToLightAndBack) {
    const bool ci = std::getenv("CI") != nullptr;
    for (const char* tool : {"Xvfb", "openbox", "tint2", "xdotool", "import", "dbus-run-session"}) {
        if (!onPath(tool)) {
            if (ci) FAIL() << tool << " is needed (scripts/setup installs it)";
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    quorvel::testing::TemporaryFolder work;
    const std::string script = std::string(QUORVEL_TEST_SOURCE_DIR) + "/QuorvelBrenlix/Shell/scripts/appearance_e2e.sh";
    const std::string program = std::string(QUORVEL_BINARY_DIR) + "/src/QuorvelBrenlix/quorvel-brenlix";
    const std::string shots = std::string(QUORVEL_BINARY_DIR) + "/screenshots/appearance";
    quorvel::testing::ChildProcess run(
        "/usr/bin/dbus-run-session",
        {"--", "/bin/bash", script, program, QUORVEL_TEST_HELPER_DIR, shots, work.path().string() + "/appearance"});
    std::map<std::string, std::string> steps;
    std::ostringstream transcript;
    for (std::string line; !(line = run.readLine()).empty();) {
        transcript << line << "\n";
        std::istringstream words(line);
        std::string verdict, step;
        words >> verdict >> step;
        if (verdict == "ok" || verdict == "fail") steps[step] = line;
    }
    EXPECT_EQ(run.wait(), 0);
    for (const char* step : {"opens-dark", "floating-dark", "turns-light", "floating-light", "turns-dark-again"}) {
        ASSERT_TRUE(steps.count(step)) << step << " did not run:\n" << transcript.str();
        EXPECT_EQ(steps[step].rfind("ok ", 0), 0u) << steps[step] << "\n" << transcript.str();
    }
    for (const char* shot : {"dashboard-dark", "dashboard-light", "floating-dark", "floating-light"})
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;
}

}  // namespace
}  // namespace brenlix::app
