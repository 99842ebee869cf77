/*
 * Checks how the launcher finds the desktop program and hands over to it. One test looks at the
 * candidate paths alone; the others run the built launcher, or readelf on it, as a child process.
 * They judge it by its linked libraries, exit status, error output and the folders it leaves
 * behind. The launcher's environment is spelled out without a display, so that a start has to fail
 * in a known way.
 */
#include "QuorvelBrenlix/Services/DesktopLauncher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

using brenlix::app::desktopProgramCandidates;

namespace {
// Points into the build tree through a macro set at compile time, so an installed copy is not what
// gets tested.
const std::string programFolder = std::string(QUORVEL_BINARY_DIR) + "/src/QuorvelBrenlix";
}

TEST(DesktopLauncher, LooksBesideItselfThenInTheInstalledLibexecFolder) {
    const auto candidates = desktopProgramCandidates("/usr/local/bin/quorvel-brenlix");
    // Stops before the indexing below if the count is wrong. The second path swaps "bin" for
    // "libexec" under the same prefix, here /usr/local.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], "/usr/local/bin/quorvel-brenlix-desktop");
    EXPECT_EQ(candidates[1], "/usr/local/libexec/quorvel-brenlix/quorvel-brenlix-desktop");
}

// The point of the split: a headless snapshot starts no desktop library.
TEST(DesktopLauncher, TheLauncherNeedsNoQtOrDesktopLibrary) {
    quorvel::testing::ChildProcess readelf("/usr/bin/readelf", {"-d", programFolder + "/quorvel-brenlix"});
    // Read to the end before waiting, because a child blocked on a full pipe would never exit.
    const std::string dynamic = readelf.readAll();
    ASSERT_EQ(readelf.wait(), 0);
    // An empty or unexpected listing would pass every "not found" check below, so it must show at
    // least one needed library.
    ASSERT_NE(dynamic.find("NEEDED"), std::string::npos) << dynamic;
    // These are name beginnings: "libQt6" also matches libQt6Core and libQt6Gui.
    for (const char* library : {"libQt6", "libxcb", "libsystemd", "libGL"})
        EXPECT_EQ(dynamic.find(library), std::string::npos) << library << " in\n" << dynamic;
}

// A desktop start without a display reaches the desktop program, which says
// so in one line, from the launcher's own process.
TEST(DesktopLauncher, ADesktopStartBecomesTheDesktopProgram) {
    quorvel::testing::ChildProcess::Options options;
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=/nonexistent-home-for-test",
                                                   "XDG_CONFIG_HOME=/nonexistent-config-for-test"};
    quorvel::testing::TemporaryFolder temp;
    options.errorFile = (temp.path() / "stderr").string();
    quorvel::testing::ChildProcess launcher(programFolder + "/quorvel-brenlix", {}, options);
    const int status = launcher.wait();
    EXPECT_NE(status, 0);
    const std::string error = quorvel::testing::readFile(options.errorFile);
    // rfind with position 0 matches only at the very start, so the error has to begin with this
    // prefix.
    EXPECT_EQ(error.rfind("QuorvelBrenlix: ", 0), 0u) << error;
    EXPECT_EQ(error.find("cannot start the desktop app"), std::string::npos) << error;
}

// A start that cannot go on leaves no trace of its "--suite-folder": the
// folder is made only once the desktop app really starts.
TEST(DesktopLauncher, AStartThatFailsForWantOfADisplayMakesNoSuiteFolder) {
    quorvel::testing::TemporaryFolder temp;
    const std::string home = (temp.path() / "home").string();
    // Only "tmp" is created beforehand, neither "run" nor "suite". Checking for "run" later
    // therefore also catches a start that made just the parent folder.
    const std::string value = (temp.path() / "tmp" / "run" / "suite").string();
    std::filesystem::create_directories(temp.path() / "tmp");
    std::filesystem::create_directories(home);
    quorvel::testing::ChildProcess::Options options;
    options.environment =
        std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                 "TMPDIR=" + (temp.path() / "tmp").string()};
    options.errorFile = (temp.path() / "stderr").string();
    quorvel::testing::ChildProcess launcher(programFolder + "/quorvel-brenlix", {"--suite-folder", value}, options);
    EXPECT_EQ(launcher.wait(), 2);
    const std::string error = quorvel::testing::readFile(options.errorFile);
    EXPECT_EQ(error.rfind("QuorvelBrenlix: no display", 0), 0u) << error;
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "tmp" / "run"));
    EXPECT_FALSE(std::filesystem::exists(home + "/config"));
}
