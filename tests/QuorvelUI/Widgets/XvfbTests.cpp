/*
 * Runs helper programs and desktop tools as child processes on a private X server and judges them
 * by the lines they print, their exit codes and the settings file they share. A test first brings
 * up the desktop and checks that it got a display, then starts its helpers with the environment
 * built for that display. Input is injected with xdotool, so key presses and window moves reach
 * the helpers through the X server. Since effects arrive in other processes at their own pace, the
 * first test polls for each expected state up to a deadline, while the hot key tests read the
 * probe's lines in a fixed order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "QuorvelSuite/SuiteSettings.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/Requirement.h"
#include "Support/TemporaryFolder.h"

// Declared by hand at global scope: inside quorvel::ui the name would mean another variable and
// fail to link.
extern char** environ;

namespace quorvel::ui {
namespace {

using quorvel::testing::ChildProcess;
using quorvel::testing::helperPath;
using quorvel::testing::patience;

// Searches the PATH folders in order and returns the first match this process may execute, or an
// empty string when there is none. The built-in folder list is used only when PATH is unset.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// This process's environment with DISPLAY and the home folders replaced, and
// no session bus (the tray is then XEmbed, as tint2 offers).
std::vector<std::string> environmentFor(const std::string& display, const std::filesystem::path& home) {
    // Inherited values are dropped before the new ones are appended, because a second DISPLAY
    // entry would leave it to each program which of the two it uses.
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The prefixes include the equals sign, so DISPLAY= does not also remove a variable whose
        // name merely starts with DISPLAY. QT_QPA_PLATFORM and WAYLAND_DISPLAY get no replacement,
        // which keeps the developer's own session from steering the children away from X11. The
        // goto leaves the inner loop and skips the push_back in one step.
        for (const char* drop : {"DISPLAY=", "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=",
                                 "DBUS_SESSION_BUS_ADDRESS=", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="})
            if (entry.rfind(drop, 0) == 0) goto skip;
        out.push_back(entry);
    skip:;
    }
    out.push_back("DISPLAY=" + display);
    out.push_back("HOME=" + home.string());
    out.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    out.push_back("XDG_DATA_HOME=" + (home / "data").string());
    out.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
    // Set to a path where nothing here creates a socket, instead of being left out: with no
    // address at all, a client may go looking for a bus by other means.
    out.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string());
    return out;
}

// Xvfb on a display number it picks itself, a window manager and a panel with
// a system tray.
class VirtualDesktop {
public:
    // Starts the server first, since the window manager and the panel need its display number. If
    // the server reports none, the constructor returns early and display() stays empty, which
    // callers must check before using the desktop.
    explicit VirtualDesktop(const std::filesystem::path& home) : home_(home) {
        std::filesystem::create_directories(home / "config");
        std::filesystem::create_directories(home / "data");
        std::filesystem::create_directories(home / "runtime");
        ::chmod((home / "runtime").c_str(), 0700);
        // With -displayfd 1 Xvfb writes the number it chose to its standard output, where
        // readLine() picks it up. -noreset keeps the server from resetting when its last client
        // leaves, which matters as short-lived xdotool clients come and go.
        xvfb_ = std::make_unique<ChildProcess>(
            findProgram("Xvfb"),
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
        const std::string number = xvfb_->readLine();
        if (number.empty()) return;
        display_ = ":" + number;
        const auto env = environmentFor(display_, home);
        const std::string openbox = findProgram("openbox");
        // A missing window manager or panel is tolerated here; a test that depends on one has to
        // assert it beforehand.
        if (!openbox.empty())
            wm_ = std::make_unique<ChildProcess>(openbox, std::vector<std::string>{"--sm-disable"}, env);
        const std::string tint2 = findProgram("tint2");
        if (!tint2.empty()) {
            // Written before tint2 starts, because its path is handed over on the command line.
            // The panel holds nothing but the system tray.
            quorvel::testing::writeFile(home / "tint2rc",
                                        "panel_items = S\npanel_position = bottom right horizontal\n"
                                        "panel_size = 200 32\npanel_background_id = 0\nsystray_padding = 4 4 4\n"
                                        "systray_icon_size = 24\nsystray_sort = ascending\n");
            panel_ =
                std::make_unique<ChildProcess>(tint2, std::vector<std::string>{"-c", (home / "tint2rc").string()}, env);
        }
    }
    const std::string& display() const { return display_; }
    std::vector<std::string> environment() const { return environmentFor(display_, home_); }
    // Blocks until the program ends and returns what wait() reports; callers compare it with 0.
    int run(const std::string& program, std::vector<std::string> args) {
        ChildProcess child(findProgram(program), std::move(args), environment());
        return child.wait();
    }

private:
    std::filesystem::path home_;
    // Members are destroyed in reverse order, so the panel and the window manager go before the
    // server they are connected to.
    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<ChildProcess> wm_;
    std::unique_ptr<ChildProcess> panel_;
    std::string display_;
};

// What the desktop member last said.
struct DesktopMember {
    // Must be set before drain() or waitFor() is called, as both use it unchecked.
    std::unique_ptr<ChildProcess> process;
    bool host = false;
    bool floating = false;
    // Keeps the whole line, so tests compare position and size as one string, such as "panel 100
    // 150 300 132". The initial value equals what the helper prints while no panel is visible.
    std::string panel = "panel none";
    std::string lastLine;
    // Takes in the output that is waiting and keeps the latest value of each kind. The helper
    // repeats all three lines on any change, so an unchanged value simply overwrites itself.
    void drain() {
        while (process->hasOutput()) {
            const std::string line = process->readLine();
            if (line.empty()) return;
            lastLine = line;
            if (line.rfind("host ", 0) == 0) host = line == "host 1";
            if (line.rfind("floating ", 0) == 0) floating = line == "floating 1";
            if (line.rfind("panel ", 0) == 0) panel = line;
        }
    }
    // Drains before each check, so the predicate sees the newest state, and returns false once the
    // deadline passes.
    template <class Predicate>
    bool waitFor(Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

// For conditions that do not come through a member's output, such as the settings file another
// process writes.
template <class Predicate>
bool eventually(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(SuiteUnderXvfb, HotKeyTogglesTheFloatingBarWhichOpensAtItsSavedPlaceAndSavesMoves) {
    if (findProgram("Xvfb").empty()) QUORVEL_SKIP_OR_FAIL_IN_CI("Xvfb is not installed");
    // Once Xvfb is present, a missing tool fails the test instead of skipping it.
    ASSERT_FALSE(findProgram("xdotool").empty()) << "xdotool is needed with Xvfb";
    ASSERT_FALSE(findProgram("tint2").empty()) << "a panel with a system tray (tint2) is needed with Xvfb";
    ASSERT_FALSE(findProgram("python3").empty()) << "python3 is needed with Xvfb";
    quorvel::testing::TemporaryFolder root("quorvel-xvfb");
    VirtualDesktop desktop(root.path() / "home");
    ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";

    const suite::SuiteFolder folder(root.path() / "Suite");
    folder.prepare();
    suite::SuiteSettings saved;
    saved.floatingTopLeft = suite::SuiteSettings::Point{100, 650};  // 150 from the top of an 800 high screen
    // A key this program has no field for, checked again after the member has rewritten the file.
    saved.unknown["fromAnotherMember"] = suite::JSONValue::boolean(true);
    // Has to be in place before the member starts, or the bar would have no saved place to open
    // at.
    quorvel::testing::writeFile(folder.settingsURL(), saved.encode());

    DesktopMember member;
    member.process = std::make_unique<ChildProcess>(helperPath("suite_desktop_member"),
                                                    std::vector<std::string>{"brenlix", folder.url().string()},
                                                    desktop.environment());
    // A second member that cannot host makes the suite active.
    ChildProcess other(helperPath("suite_member"), {"tamsel", folder.url().string(), "7"}, desktop.environment());

    ASSERT_TRUE(member.waitFor([&] { return member.host; }))
        << "the tray item never became visible: " << member.lastLine;
    EXPECT_FALSE(member.floating);
    EXPECT_EQ(member.panel, "panel none");

    // Pressed only after the member reports itself as host, because the helper finds its panel
    // through the host.
    ASSERT_EQ(desktop.run("xdotool", {"key", "ctrl+alt+m"}), 0);
    ASSERT_TRUE(member.waitFor([&] { return member.floating && member.panel != "panel none"; })) << member.panel;
    EXPECT_EQ(member.panel, "panel 100 150 300 132") << "at the saved place, in desktop coordinates";
    // The printed state and the file change separately, so the file is polled on its own.
    ASSERT_TRUE(eventually([&] { return suite::SuiteSettings::read(folder).floatingVisible; }));

    const std::filesystem::path shots = std::filesystem::path(QUORVEL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    member.process->send("shot " + shots.string());
    ASSERT_TRUE(member.waitFor([&] { return member.lastLine.rfind("shot ", 0) == 0; }));
    EXPECT_EQ(member.lastLine, "shot done");

    // Move the panel as a window manager would and read the place back.
    std::string windows;
    {
        // Takes the first window id whose title is exactly Quorvel; the anchors rule out longer
        // titles. The id is used again further down.
        ChildProcess search(findProgram("xdotool"), {"search", "--name", "^Quorvel$"}, desktop.environment());
        windows = search.readLine();
        search.wait();
    }
    ASSERT_FALSE(windows.empty());
    ASSERT_EQ(desktop.run("xdotool", {"windowmove", windows, "400", "300"}), 0);
    ASSERT_TRUE(member.waitFor([&] { return member.panel == "panel 400 300 300 132"; })) << member.panel;
    ASSERT_TRUE(eventually([&] {
        auto place = suite::SuiteSettings::read(folder).floatingTopLeft;
        return place && place->x == 400 && place->y == 500;  // 800 - 300: y up from the bottom
    })) << quorvel::testing::readFile(folder.settingsURL());
    EXPECT_NE(quorvel::testing::readFile(folder.settingsURL()).find("fromAnotherMember"), std::string::npos)
        << "the other member's key is kept";

    // Qt told that the bar sits at the origin, where the server does not
    // have it: no move, so nothing is saved and the bar opens again where it is.
    ASSERT_EQ(
        desktop.run("python3", {std::string(QUORVEL_TEST_SOURCE_DIR) + "/Support/claim_place.py", windows, "0", "0"}),
        0);
    // The helper prints the geometry Qt believes in, so 0 0 proves the claim arrived before the
    // bar is hidden.
    ASSERT_TRUE(member.waitFor([&] { return member.panel == "panel 0 0 300 132"; })) << member.panel;
    ASSERT_EQ(desktop.run("xdotool", {"key", "ctrl+alt+m"}), 0);
    ASSERT_TRUE(member.waitFor([&] { return !member.floating && member.panel == "panel none"; }));
    ASSERT_EQ(desktop.run("xdotool", {"key", "ctrl+alt+m"}), 0);
    ASSERT_TRUE(member.waitFor([&] { return member.floating && member.panel != "panel none"; }));
    EXPECT_EQ(member.panel, "panel 400 300 300 132");
    const auto place = suite::SuiteSettings::read(folder).floatingTopLeft;
    ASSERT_TRUE(place);
    // Unchanged from the earlier move to 400 300: 800 - 300 = 500. Had the claimed origin been
    // saved, y would be 800.
    EXPECT_EQ(place->x, 400);
    EXPECT_EQ(place->y, 500);

    ASSERT_EQ(desktop.run("xdotool", {"key", "ctrl+alt+m"}), 0);
    ASSERT_TRUE(member.waitFor([&] { return !member.floating && member.panel == "panel none"; }));
    ASSERT_TRUE(eventually([&] { return !suite::SuiteSettings::read(folder).floatingVisible; }));

    member.process->send("quit");
    // The quit command ends the helper's event loop normally, which gives status 0.
    EXPECT_EQ(member.process->wait(), 0);
}

TEST(XcbHotKeyUnderXvfb, AKeyAnotherClientHoldsIsReportedAndTakenOnceFree) {
    if (findProgram("Xvfb").empty()) QUORVEL_SKIP_OR_FAIL_IN_CI("Xvfb is not installed");
    ASSERT_FALSE(findProgram("xdotool").empty()) << "xdotool is needed with Xvfb";
    quorvel::testing::TemporaryFolder root("quorvel-xvfb");
    VirtualDesktop desktop(root.path() / "home");
    ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
    // The probe sends its own key presses and prints in a fixed order, so each readLine() must
    // match the next step. If it gives up early, its exit code is not 0 and the last check fails
    // too.
    ChildProcess probe(helperPath("hotkey_probe"), {}, desktop.environment());
    EXPECT_EQ(probe.readLine(), "other holds: held by another program");
    EXPECT_EQ(probe.readLine(), "after release: registered");
    EXPECT_EQ(probe.readLine(), "press 1");
    EXPECT_EQ(probe.readLine(), "press 2") << "with Num Lock on as well";
    EXPECT_EQ(probe.readLine(), "other can grab: 1") << "invalidate gives every variant back";
    EXPECT_EQ(probe.wait(), 0);
}

TEST(XcbHotKeyUnderXvfb, AHeldKeyActsOncePerPress) {
    if (findProgram("Xvfb").empty()) QUORVEL_SKIP_OR_FAIL_IN_CI("Xvfb is not installed (scripts/setup installs it)");
    ASSERT_FALSE(findProgram("xdotool").empty()) << "xdotool is needed with Xvfb";
    quorvel::testing::TemporaryFolder root("quorvel-xvfb");
    VirtualDesktop desktop(root.path() / "home");
    ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
    ChildProcess probe(helperPath("hotkey_hold_probe"), {}, desktop.environment());
    EXPECT_EQ(probe.readLine(), "held: 1") << "auto-repeat of a held key is no new press";
    // The count runs on from the first press, so 2 means exactly one more action.
    EXPECT_EQ(probe.readLine(), "again: 2") << "the next press acts again";
    EXPECT_EQ(probe.wait(), 0);
}

}  // namespace
}  // namespace quorvel::ui
