// The settings form: its content and threshold steps, the XDG autostart
// login item in a temporary XDG_CONFIG_HOME, and the form offscreen.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "BrenlixCore/Monitor/DesktopEntry.h"
#include "QuorvelBrenlix/Views/Content/LoginItem.h"
#include "QuorvelBrenlix/Views/Content/SettingsContent.h"
#include "QuorvelBrenlix/Views/SettingsWindow.h"
#include "QuorvelBrenlix/Views/Widgets/Stepper.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

using namespace testing;
using quorvel::testing::ScopedEnvironment;
using quorvel::testing::TemporaryFolder;

// Checks settings at three levels: pure functions that turn state into form texts and step
// thresholds, the autostart entry written to disk, and the real window over a fake model. In the
// window tests a control writes to the fake, the fake stores the value and notifies, and the form
// shows what it reads back. Login item tests redirect XDG_CONFIG_HOME before asking for the item,
// since its path is derived from that variable.
const std::string dash = "\u2014";

TEST(SettingsContentTable, DefaultsReadAsTheFormShowsThem) {
    // The pair of flags says whether the taskbar reports its icons and whether a compositor runs.
    // With both true no note is due.
    const SettingsContent c = settingsContent(SettingsViewState{}, false, "Ctrl+Alt+M", {true, true}, "0.1.0");
    EXPECT_EQ(c.menuBar.options,
              (std::vector<std::string>{"Icon only", "Icon and memory bar", "Icon, memory bar and %"}));
    EXPECT_EQ(c.menuBar.index, 2);
    EXPECT_EQ(c.floatingToggle, "Show floating monitor (Ctrl+Alt+M)");
    EXPECT_EQ(c.theme.options, (std::vector<std::string>{"System", "Light", "Dark"}));
    EXPECT_EQ(c.theme.index, 0);
    EXPECT_EQ(c.look.options, (std::vector<std::string>{"Glass", "Solid", "Fade 60%", "Fade 35%"}));
    EXPECT_EQ(c.look.index, 0);
    EXPECT_FALSE(c.floatingNote);
    EXPECT_EQ(c.dockBadges.options, (std::vector<std::string>{"Off", "Memory", "CPU"}));
    EXPECT_EQ(c.dockBadges.index, 0);
    // The first flag is false because badges are off. The other two say that a step in either
    // direction is possible, which does not depend on the stepper being enabled.
    EXPECT_EQ(c.memoryThreshold, (StepperContent{"Only above 500 MB", false, true, true}));
    EXPECT_EQ(c.cpuThreshold, (StepperContent{"Only above 10% CPU", false, true, true}));
    EXPECT_FALSE(c.dockAccessNote);
    EXPECT_EQ(c.lowDiskThreshold, (StepperContent{"10 GB", true, true, true}));
    EXPECT_EQ(c.heavyAppThreshold, (StepperContent{"8 GB", true, true, true}));
    EXPECT_EQ(c.version, "Version 0.1.0");
    // An empty version string reads as "dev" instead of leaving the label unfinished.
    EXPECT_EQ(settingsContent(SettingsViewState{}, false, "", {true, true}, "").version, "Version dev");
}

TEST(SettingsContentTable, ModesSuiteAndDockAccess) {
    SettingsViewState s;
    s.dockBadges = DockBadgeMode::memory;
    // The suite is active and the taskbar cannot be read, so both notes are expected. Memory mode
    // enables only the memory threshold.
    SettingsContent c = settingsContent(s, true, "Ctrl+Alt+M", {false, true}, "1");
    EXPECT_TRUE(c.memoryThreshold.enabled);
    EXPECT_FALSE(c.cpuThreshold.enabled);
    EXPECT_EQ(c.dockAccessNote,
              "Needs an X11 desktop whose taskbar reports where its icons are. Nothing else is read.");
    EXPECT_EQ(c.floatingNote, "The suite's floating bar replaces it while two Quorvel apps run.");
    s.dockBadges = DockBadgeMode::cpu;
    c = settingsContent(s, false, "", {true, true}, "1");
    EXPECT_TRUE(c.cpuThreshold.enabled);
    EXPECT_FALSE(c.dockAccessNote);
    // Switching an alert off disables only that alert's stepper, and the threshold itself stays
    // stored.
    s.alertSettings.lowDiskEnabled = false;
    s.alertSettings.heavyAppEnabled = false;
    c = settingsContent(s, false, "", {true, true}, "1");
    EXPECT_FALSE(c.lowDiskThreshold.enabled);
    EXPECT_FALSE(c.heavyAppThreshold.enabled);
}

TEST(SettingsThresholds, StepsConvertAndStayInRange) {
    using namespace thresholds;
    AlertSettings a;
    // Low disk space counts in decimal gigabytes and drops the fraction, so 12.5 GB reads as "12
    // GB".
    a.lowDiskThreshold = 12'500'000'000ULL;
    EXPECT_EQ(
        settingsContent(
            {SettingsViewState{
                MenuBarDisplay::bar, false, FloatingTheme::system, FloatingLook::glass, DockBadgeMode::off, {}, a}},
            false, "", {true, true}, "")
            .lowDiskThreshold.label,
        "12 GB");
    // The fraction is dropped before stepping by 5: 12 + 5 = 17 and 12 - 5 = 7, not 17.5 and 7.5.
    EXPECT_EQ(lowDiskSteppedBy(a, true).lowDiskThreshold, 17'000'000'000ULL);
    EXPECT_EQ(lowDiskSteppedBy(a, false).lowDiskThreshold, 7'000'000'000ULL);
    a.heavyAppThreshold = 8589934592ULL;
    // This threshold uses binary units and steps by one: 8 GiB becomes 9 GiB. At the upper limit
    // of 64 GiB a step up changes nothing.
    EXPECT_EQ(heavyAppSteppedBy(a, true).heavyAppThreshold, 9 * 1073741824ULL);
    a.heavyAppThreshold = 64 * 1073741824ULL;
    EXPECT_EQ(heavyAppSteppedBy(a, true).heavyAppThreshold, 64 * 1073741824ULL);

    DockBadgeSettings d;
    // The default of 500 plus a step of 100 gives 600, in units of 1048576 bytes.
    EXPECT_EQ(memorySteppedBy(d, true).memoryThreshold, 600ULL * 1048576ULL);
    // 8000 is the top of the range and 100 the bottom. At each end the step function holds the
    // value and the form reports that it cannot go further.
    d.memoryThreshold = 8000ULL << 20;
    EXPECT_EQ(memorySteppedBy(d, true).memoryThreshold, 8000ULL << 20);
    SettingsViewState s;
    s.dockBadgeSettings = d;
    EXPECT_FALSE(settingsContent(s, false, "", {true, true}, "").memoryThreshold.canUp);
    d.memoryThreshold = 100ULL << 20;
    s.dockBadgeSettings = d;
    EXPECT_FALSE(settingsContent(s, false, "", {true, true}, "").memoryThreshold.canDown);
    EXPECT_EQ(memorySteppedBy(d, false).memoryThreshold, 100ULL << 20);

    d.cpuThreshold = 12.5;
    s.dockBadgeSettings = d;
    EXPECT_EQ(settingsContent(s, false, "", {true, true}, "").cpuThreshold.label, "Only above 12% CPU");
    // Unlike the low disk steps, the CPU step keeps the fraction: the label cuts 12.5 to "12", yet
    // the next value is 12.5 + 5 = 17.5.
    EXPECT_DOUBLE_EQ(cpuSteppedBy(d, true).cpuThreshold, 17.5);
    d.cpuThreshold = 200;
    EXPECT_DOUBLE_EQ(cpuSteppedBy(d, true).cpuThreshold, 200);

    // A stored threshold that is not a number or too large still opens the form.
    for (double odd :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        d.cpuThreshold = odd;
        s.dockBadgeSettings = d;
        // Converting NaN or a huge double to an integer is undefined in C++, so such values must
        // be caught before formatting and shown as a dash.
        EXPECT_EQ(settingsContent(s, false, "", {true, true}, "").cpuThreshold.label, "Only above " + dash + "% CPU");
        // One step must bring any of these values back into 5 to 200. Clamping alone would let NaN
        // through, because comparisons with NaN are false.
        const double next = cpuSteppedBy(d, true).cpuThreshold;
        EXPECT_TRUE(next >= 5 && next <= 200) << odd;
    }
    // Truncation is toward zero, so -7.9 gives -7 and not -8.
    EXPECT_EQ(cpuText(-7.9), "-7");
    // Multiplying the largest 64-bit number by a megabyte would wrap around to a wrong value, so
    // the result stays at the maximum.
    EXPECT_EQ(fromMegabytes(std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::uint64_t>::max());
}

// Returns an empty string when the file cannot be opened, which makes the text searches in the
// caller fail.
std::string read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LoginItemFile, ExecIsQuotedAndEscaped) {
    // The path is quoted even when it has no character that needs it.
    EXPECT_EQ(LoginItem::execValue("/usr/bin/quorvel-brenlix"), "\"/usr/bin/quorvel-brenlix\"");
    EXPECT_EQ(LoginItem::execValue("/opt/My Apps/q"), "\"/opt/My Apps/q\"");
    // Inside quotes " ` $ \ take a backslash, then the string escape doubles
    // every backslash; % is doubled so it is no field code.
    EXPECT_EQ(LoginItem::execValue("/a\"b`c$d\\e%f"), "\"/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f\"");
    // A raw line break would end the Exec line and start a new one in the entry, so it is written
    // as an escape.
    EXPECT_EQ(LoginItem::execValue("/a\nb"), "\"/a\\nb\"");
}

TEST(LoginItemFile, AnEntryReadBackRunsExactlyTheProgram) {
    // Read back the way a session starts it: the string escapes undone,
    // then the Exec value split into arguments. ("%" is left to the exact
    // text above: readers differ on "%%" inside quotes.)
    for (const std::string program : {"/usr/bin/quorvel-brenlix", "/opt/My Apps/q", "/a\"b`c$d\\ef", "/x\ty/z",
                                      "/home/al/it's here/q", "/tmp/~;|&<>()*?#/q"}) {
        // Only the generated text is used, so nothing is written to the entry path.
        const LoginItem item("/unused", program);
        const auto entry = DesktopEntry::parse(item.entryText());
        ASSERT_TRUE(entry);
        // Two layers are undone in turn: string() removes the string escapes here, and
        // execArguments() then removes the quoting.
        const auto exec = entry->string("Exec");
        ASSERT_TRUE(exec);
        // Exactly one argument must come back. A path split at its space would give two.
        EXPECT_EQ(DesktopEntry::execArguments(*exec), (std::optional<std::vector<std::string>>{{program}})) << program;
        EXPECT_EQ(entry->string("Type"), "Application");
    }
}

TEST(LoginItemFile, OnOffAndWhatCountsAsEnabled) {
    TemporaryFolder config("login-item");
    ScopedEnvironment xdg("XDG_CONFIG_HOME", config.path().c_str());
    EXPECT_EQ(LoginItem::autostartFolder(), config.path().string() + "/autostart");
    // The variable has to be set before this call, because the entry's path comes from it.
    const LoginItem item = LoginItem::forThisProgram();
    EXPECT_EQ(item.entryPath(), config.path().string() + "/autostart/com.quorvel.brenlix.desktop");
    EXPECT_FALSE(item.isEnabled());
    // setEnabled() returns an error text that is empty on success. The autostart folder does not
    // exist yet in the fresh configuration folder, so enabling has to create it.
    EXPECT_EQ(item.setEnabled(true), "");
    EXPECT_TRUE(item.isEnabled());
    const std::string text = read(item.entryPath());
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\""), std::string::npos);
    // Written whole: no temporary file is left beside it.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(config.path() / "autostart")) (void)e, ++files;
    EXPECT_EQ(files, 1);
    EXPECT_EQ(item.setEnabled(false), "");
    EXPECT_FALSE(item.isEnabled());
    // Removing an entry that is not there counts as success.
    EXPECT_EQ(item.setEnabled(false), "");  // already off

    const LoginItem hidden(config / "hidden.desktop", "/bin/true");
    quorvel::testing::writeFile(config / "hidden.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
    // The file exists here, so isEnabled() must look at its contents and not only at its presence.
    EXPECT_FALSE(hidden.isEnabled());
    quorvel::testing::writeFile(config / "hidden.desktop", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n");
    // The desktop-specific key is enough to turn the item off, even without a Hidden key.
    EXPECT_FALSE(hidden.isEnabled());
    quorvel::testing::writeFile(
        config / "hidden.desktop",
        "[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n[Other]\nHidden=true\n");
    // Hidden=true stands in another group and must not count. Only the desktop entry group
    // decides.
    EXPECT_TRUE(hidden.isEnabled());
}

TEST(LoginItemFile, RelativeConfigHomeFallsBackToTheHomeConfig) {
    TemporaryFolder home("login-home");
    // The XDG base directory specification tells programs to ignore relative paths in this
    // variable, so the home folder's .config is used.
    ScopedEnvironment xdg("XDG_CONFIG_HOME", "relative/config");
    ScopedEnvironment h("HOME", home.path().c_str());
    const std::string folder = LoginItem::autostartFolder();
    EXPECT_TRUE(folder.ends_with("/.config/autostart"));
    EXPECT_EQ(folder[0], '/');
}

// An in-memory settings model. Its setters all go through set(), so a control's change comes back
// to the form through the same notification a real change would cause.
class FakeSettings : public SettingsViewModel {
public:
    SettingsViewState state;
    int alertWrites = 0;
    SettingsViewState settingsState() const override { return state; }
    quorvel::Subscription subscribeSettings(std::function<void()> changed) override {
        return changes.subscribe(std::move(changed));
    }
    void setMenuBarDisplay(MenuBarDisplay v) override { set(state.menuBarDisplay, v); }
    void setFloatingVisible(bool v) override { set(state.floatingVisible, v); }
    void setFloatingTheme(FloatingTheme v) override { set(state.floatingTheme, v); }
    void setFloatingLook(FloatingLook v) override { set(state.floatingLook, v); }
    void setDockBadges(DockBadgeMode v) override { set(state.dockBadges, v); }
    void setDockBadgeSettings(DockBadgeSettings v) override { set(state.dockBadgeSettings, v); }
    void setAlertSettings(AlertSettings v) override {
        // Counted so that a test can tell one write for each user action from extra writes made
        // while the form refreshes.
        ++alertWrites;
        set(state.alertSettings, v);
    }
    quorvel::Signal0 changes;

private:
    template <class T>
    void set(T& field, T value) {
        // Stored before notifying, because listeners read the new value back through
        // settingsState(). Listeners are told even when the value is unchanged.
        field = value;
        changes.notify();
    }
};

// The temporary folder comes before the variable that uses its path. Windows are local to the
// tests, so they go before the fakes they refer to.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override { qtApp(); }
    // Builds and shows a form over the fixture's fakes. It has to be shown because isVisible() is
    // false for a child of a hidden window. The taskbar flag is captured by value since the window
    // outlives this call, and an empty compositing function is the default.
    std::unique_ptr<SettingsWindow> make(bool dockReadable = false, std::function<bool()> compositing = {}) {
        auto w = std::make_unique<SettingsWindow>(SettingsWindow::Services{
            monitor, suite, actions, LoginItem::forThisProgram(), [dockReadable] { return dockReadable; },
            [](QWidget* parent) {
                auto* l = new QLabel(QStringLiteral("Keep my own tray icon"), parent);
                return static_cast<QWidget*>(l);
            },
            std::move(compositing)});
        w->show();
        settle();
        return w;
    }
    TemporaryFolder config{"settings-form"};
    ScopedEnvironment xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    FakeSettings monitor;
    FakeSuite suite;
    FakeActions actions;
};

TEST_F(SettingsWindowTest, DefaultsShowAsThePartSays) {
    auto w = make();
    EXPECT_EQ(w->objectName(), "settings");
    EXPECT_EQ(w->windowTitle(), "Settings");
    EXPECT_EQ(w->width(), 460);
    EXPECT_EQ(w->menuBarPicker()->currentText(), "Icon, memory bar and %");
    EXPECT_FALSE(w->loginToggle()->isChecked());
    EXPECT_FALSE(w->loginErrorLabel()->isVisible());
    EXPECT_FALSE(w->floatingToggle()->isChecked());
    EXPECT_EQ(w->themePicker()->currentText(), "System");
    EXPECT_EQ(w->lookPicker()->currentText(), "Glass");
    EXPECT_FALSE(w->floatingNote()->isVisible());
    EXPECT_EQ(w->dockPicker()->currentText(), "Off");
    EXPECT_FALSE(w->memoryStepper()->isEnabled());
    EXPECT_EQ(w->memoryStepper()->text(), "Only above 500 MB");
    EXPECT_FALSE(w->cpuStepper()->isEnabled());
    EXPECT_EQ(w->cpuStepper()->text(), "Only above 10% CPU");
    EXPECT_FALSE(w->dockAccessNote()->isVisible());
    EXPECT_TRUE(w->memoryPressureToggle()->isChecked());
    EXPECT_TRUE(w->lowDiskToggle()->isChecked());
    EXPECT_TRUE(w->heavyAppToggle()->isChecked());
    EXPECT_EQ(w->lowDiskStepper()->text(), "10 GB");
    EXPECT_EQ(w->heavyAppStepper()->text(), "8 GB");
    // The version macro is joined to the literal next to it, so it must itself expand to a string
    // literal.
    EXPECT_EQ(w->versionLabel()->text(), "Version " QUORVEL_BRENLIX_VERSION);
    screenshot(*w, "settings");
}

TEST_F(SettingsWindowTest, ControlsWriteStraightThrough) {
    auto w = make();
    w->menuBarPicker()->setCurrentIndex(0);
    // Changing the index from code does not emit activated(), which Qt keeps for choices by the
    // user, so the test emits it.
    emit w->menuBarPicker()->activated(0);
    EXPECT_EQ(monitor.state.menuBarDisplay, MenuBarDisplay::iconOnly);
    w->floatingToggle()->click();
    EXPECT_TRUE(monitor.state.floatingVisible);
    // Only the signal is sent and the picker's index is left alone, so the form has to use the
    // index carried by the signal.
    emit w->lookPicker()->activated(2);
    EXPECT_EQ(monitor.state.floatingLook, FloatingLook::subtle);
    emit w->themePicker()->activated(2);
    EXPECT_EQ(monitor.state.floatingTheme, FloatingTheme::dark);

    // A disabled stepper cannot change its threshold; a mode enables it at once.
    EXPECT_FALSE(w->memoryStepper()->upButton()->isEnabled() && w->memoryStepper()->isEnabled());
    // Index 1 is the memory mode. make() reports an unreadable taskbar by default, so the note
    // appears along with the enabled stepper.
    emit w->dockPicker()->activated(1);
    EXPECT_EQ(monitor.state.dockBadges, DockBadgeMode::memory);
    EXPECT_TRUE(w->memoryStepper()->isEnabled());
    EXPECT_TRUE(w->dockAccessNote()->isVisible());
    EXPECT_EQ(w->dockAccessNote()->text(),
              "Needs an X11 desktop whose taskbar reports where its icons are. Nothing else is read.");
    for (auto* b : w->findChildren<QPushButton*>()) EXPECT_FALSE(b->text().contains("Grant"));  // nothing to grant
    w->memoryStepper()->upButton()->click();
    EXPECT_EQ(monitor.state.dockBadgeSettings.memoryThreshold, 600ULL << 20);
    EXPECT_EQ(w->memoryStepper()->text(), "Only above 600 MB");
    screenshot(*w, "settings-dock-badges");

    w->lowDiskStepper()->upButton()->click();
    // The default of 10 GB plus one step of 5, in decimal gigabytes.
    EXPECT_EQ(monitor.state.alertSettings.lowDiskThreshold, 15'000'000'000ULL);
    w->lowDiskToggle()->click();
    EXPECT_FALSE(monitor.state.alertSettings.lowDiskEnabled);
    EXPECT_FALSE(w->lowDiskStepper()->isEnabled());
    EXPECT_EQ(w->lowDiskStepper()->text(), "15 GB");  // disabled, still showing its value
    w->heavyAppStepper()->downButton()->click();
    // 8 GiB minus one step of 1, in binary units.
    EXPECT_EQ(monitor.state.alertSettings.heavyAppThreshold, 7 * 1073741824ULL);
    // One write each for the low disk step, its toggle and the heavy app step. If refreshing the
    // form wrote values back, the count would be higher.
    EXPECT_EQ(monitor.alertWrites, 3);

    suite.state.isActive = true;
    suite.publish();
    EXPECT_TRUE(w->floatingNote()->isVisible());
    // An active suite adds the note but leaves the toggle usable, so the user's preference can
    // still be changed.
    EXPECT_TRUE(w->floatingToggle()->isEnabled());
    suite.state.isActive = false;
    suite.publish();
    EXPECT_FALSE(w->floatingNote()->isVisible());
}

TEST_F(SettingsWindowTest, LoginItemOnAndOff) {
    auto w = make();
    const std::string entry = config.path().string() + "/autostart/com.quorvel.brenlix.desktop";
    w->loginToggle()->click();
    EXPECT_TRUE(w->loginToggle()->isChecked());
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_FALSE(w->loginErrorLabel()->isVisible());
    // A new form reads the entry's state.
    auto again = make();
    // The state comes from the entry on disk, as the second window shares no widget state with the
    // first.
    EXPECT_TRUE(again->loginToggle()->isChecked());
    w->loginToggle()->click();
    EXPECT_FALSE(w->loginToggle()->isChecked());
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(SettingsWindowTest, AFailingLoginItemShowsItsErrorAndTheRealState) {
    // A file where the autostart folder should be.
    quorvel::testing::writeFile(config / "autostart", "not a folder");
    auto w = make();
    w->loginToggle()->click();
    // The click has already ticked the box, so after the failure the form must set it back to what
    // the login item reports.
    EXPECT_FALSE(w->loginToggle()->isChecked());
    ASSERT_TRUE(w->loginErrorLabel()->isVisible());
    EXPECT_TRUE(w->loginErrorLabel()->text().startsWith("Couldn't change login item: "));
    // The text must be longer than its prefix, meaning that the reason for the failure is
    // included.
    EXPECT_GT(w->loginErrorLabel()->text().size(), QString("Couldn't change login item: ").size());
    screenshot(*w, "settings-login-error");
    // A later successful change clears the message.
    std::filesystem::remove(config / "autostart");
    // With the blocking file gone the same window can try again, and the autostart folder can now
    // be created.
    w->loginToggle()->click();
    EXPECT_TRUE(w->loginToggle()->isChecked());
    EXPECT_FALSE(w->loginErrorLabel()->isVisible());
}

// Badges on while the desktop cannot show them: the row says why.
TEST(SettingsContentTable, TaskbarBadgeNoteSaysWhyNoBadgeShows) {
    struct Row {
        DockBadgeMode mode;
        DockSupport dock;
        std::optional<std::string> note;
    };
    const std::string noFrames =
        "Needs an X11 desktop whose taskbar reports where its icons are. Nothing else is read.";
    const std::string noCompositor = "Badges show only while a compositing manager runs, and none is running now.";
    // Badges that are off give no note whatever the desktop supports. Otherwise an unreadable
    // taskbar comes first: with both flags false the note is about the taskbar, and the compositor
    // is mentioned only when the taskbar can be read.
    const Row rows[] = {
        {DockBadgeMode::off, {false, false}, std::nullopt},   {DockBadgeMode::memory, {true, true}, std::nullopt},
        {DockBadgeMode::memory, {false, true}, noFrames},     {DockBadgeMode::cpu, {false, false}, noFrames},
        {DockBadgeMode::memory, {true, false}, noCompositor}, {DockBadgeMode::cpu, {true, false}, noCompositor},
    };
    for (const Row& row : rows) {
        SettingsViewState s;
        s.dockBadges = row.mode;
        EXPECT_EQ(settingsContent(s, false, "", row.dock, "").dockAccessNote, row.note);
    }
    // The Linux words: the tray and the taskbar.
    const SettingsContent c = settingsContent(SettingsViewState{}, false, "", {}, "");
    EXPECT_EQ(c.menuBar.label, "Tray icon shows");
    EXPECT_EQ(c.dockSection, "Taskbar badges");
    EXPECT_EQ(c.dockBadges.label, "Show on taskbar icons");
}

// Collects label texts only, in the form's current state. isVisibleTo() leaves out labels hidden
// within the root.
QStringList visibleTexts(const QWidget& root) {
    QStringList texts;
    for (auto* l : root.findChildren<QLabel*>())
        if (l->isVisibleTo(&root) && !l->text().isEmpty()) texts << l->text();
    return texts;
}

TEST_F(SettingsWindowTest, CompositorStateIsReadWhenTheFormShows) {
    monitor.state.dockBadges = DockBadgeMode::memory;
    bool compositing = false;
    // Captured by reference so that the answer can change while the form exists. The flag is
    // declared before the window and so outlives it.
    auto w = make(true, [&compositing] { return compositing; });
    EXPECT_TRUE(w->dockAccessNote()->isVisible());
    EXPECT_EQ(w->dockAccessNote()->text(),
              "Badges show only while a compositing manager runs, and none is running now.");
    EXPECT_TRUE(visibleTexts(*w).contains("Taskbar badges"));
    EXPECT_TRUE(visibleTexts(*w).contains("Show on taskbar icons"));
    EXPECT_TRUE(visibleTexts(*w).contains("Tray icon shows"));
    screenshot(*w, "settings-no-compositor");
    // A compositor started meanwhile: the next showing of the form has no note.
    w->close();
    compositing = true;
    // The same window object is shown again, so the compositor must be asked on each showing and
    // not just at construction. Closing must not delete the window, which the test still owns.
    w->show();
    settle();
    EXPECT_FALSE(w->dockAccessNote()->isVisible());
}

TEST_F(SettingsWindowTest, DockAccessRowOnlyWhenTheTaskbarCannotBeRead) {
    // Badges have to be on before the form is built, since no note appears in either case while
    // they are off.
    monitor.state.dockBadges = DockBadgeMode::cpu;
    auto readable = make(true);
    // No compositing function is passed here, and its absence must not be taken as a missing
    // compositor.
    EXPECT_FALSE(readable->dockAccessNote()->isVisible());
    EXPECT_TRUE(readable->cpuStepper()->isEnabled());
    auto unreadable = make(false);
    EXPECT_TRUE(unreadable->dockAccessNote()->isVisible());
}

}  // namespace
}  // namespace brenlix::app
