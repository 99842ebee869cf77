/*
 * Exercises a MonitorStore's settings from creation to storage: stored values are read, launch
 * arguments are laid over them, assignments are written back, and window requests are passed to an
 * opener. Most tests prepare a MonitorFixture first and call create() afterwards, because stored
 * values, arguments and clock readings are expected to take effect at creation. Results are then
 * read from the store's properties, from the defaults' log of written keys, and from hook counters
 * or a FakeWindowOpener's events. Tests that seed the defaults and check the log clear it before
 * create(), so what remains came from the store.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QuorvelBrenlix/Models/FileUserDefaults.h"
#include "QuorvelBrenlix/Support/MonitorFixture.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app::testing {
namespace {

using namespace std::chrono_literals;

// --- launch options ----------------------------------------------------------

struct OptionCase {
    // Becomes part of the generated test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    // Without the program name, which the test puts in front.
    std::vector<std::string> arguments;
    bool floatingVisible;
    bool floatingExpanded;
    DockBadgeMode badges;
    // False as soon as one option is recognised, even if its value is missing or unusable.
    bool persists;
};

class LaunchOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(LaunchOptions, OverrideTheStoredSettingsForThisRun) {
    const OptionCase& c = GetParam();
    MonitorFixture f;
    // Differs from the default mode, off, so a case that expects memory shows that the stored
    // value was read and not merely defaulted.
    f.defaults->setValue("dock.badges", "memory");  // stored
    f.defaults->clearWrites();
    std::vector<std::string> arguments{"quorvel-brenlix"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    f.create(arguments);
    EXPECT_EQ(f.store->floatingVisible.get(), c.floatingVisible);
    EXPECT_EQ(f.store->floatingExpanded.get(), c.floatingExpanded);
    EXPECT_EQ(f.store->dockBadges.get(), c.badges);
    EXPECT_EQ(f.store->persistsSettings(), c.persists);
    EXPECT_TRUE(f.defaults->writes().empty());  // options are never stored
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

// A lone "--dock-badges" leaves the stored memory mode but still turns saving off. In
// onlyTheFirstCounts the first value, "CPU", matches no mode because case matters, and the later
// valid "cpu" is not tried, so memory stays. "--floating-expanded" also makes the monitor visible.
// "--floating=yes" and "--Floating" match no option, so settings go on being saved.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchOptions,
    ::testing::Values(
        OptionCase{"none", {}, false, false, DockBadgeMode::memory, true},
        OptionCase{"floating", {"--floating"}, true, false, DockBadgeMode::memory, false},
        OptionCase{"floatingExpandedAlone", {"--floating-expanded"}, true, true, DockBadgeMode::memory, false},
        OptionCase{"badgesLast", {"--dock-badges"}, false, false, DockBadgeMode::memory, false},
        OptionCase{"badgesCpu", {"--dock-badges", "cpu"}, false, false, DockBadgeMode::cpu, false},
        OptionCase{"badgesOff", {"--dock-badges", "off"}, false, false, DockBadgeMode::off, false},
        OptionCase{"onlyTheFirstCounts",
                   {"--dock-badges", "CPU", "--dock-badges", "cpu"},
                   false,
                   false,
                   DockBadgeMode::memory,
                   false},
        OptionCase{"firstOfTwoValid",
                   {"--dock-badges", "off", "--dock-badges", "cpu"},
                   false,
                   false,
                   DockBadgeMode::off,
                   false},
        OptionCase{"wholeArgumentsOnly", {"--floating=yes", "--Floating"}, false, false, DockBadgeMode::memory, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The log must equal the two keys exactly and in assignment order, so it shows both that the five
// assignments before them wrote nothing and that creation under the option wrote nothing either.
TEST(MonitorStoreSettings, UnderALaunchOptionOnlyMenuBarDisplayAndAlertSettingsAreSaved) {
    MonitorFixture f;
    f.create({"quorvel-brenlix", "--floating"});
    f.store->floatingTheme.set(FloatingTheme::dark);
    f.store->floatingLook.set(FloatingLook::faint);
    // The option had made this true, so even a real change of the overridden setting stays out of
    // the defaults.
    f.store->floatingVisible.set(false);
    f.store->dockBadges.set(DockBadgeMode::cpu);
    f.store->dockBadgeSettings.set(DockBadgeSettings{1, 2.0});
    f.store->menuBarDisplay.set(MenuBarDisplay::bar);
    f.store->alertSettings.set(alertsOff());
    EXPECT_EQ(f.defaults->writes(), (std::vector<std::string>{"menuBarDisplay", "alertSettings"}));
    EXPECT_EQ(f.defaults->string("menuBarDisplay"), "bar");
}

// The enumerations and the visible flag get values other than their defaults, so the second store
// cannot pass by falling back to defaults.
TEST(MonitorStoreSettings, EverySettingIsStoredInItsFormWhenSettingsPersist) {
    MonitorFixture f;
    f.create();
    f.store->floatingVisible.set(true);
    f.store->floatingTheme.set(FloatingTheme::light);
    f.store->floatingLook.set(FloatingLook::subtle);
    f.store->dockBadges.set(DockBadgeMode::memory);
    f.store->dockBadgeSettings.set(DockBadgeSettings{1000, 25.5});
    f.store->menuBarDisplay.set(MenuBarDisplay::iconOnly);
    AlertSettings alerts;
    alerts.lowDiskThreshold = 5;
    f.store->alertSettings.set(alerts);
    const auto& d = *f.defaults;
    EXPECT_EQ(d.value("floating.visible"), nlohmann::json(true));
    EXPECT_EQ(d.string("floating.theme"), "light");
    EXPECT_EQ(d.string("floating.look"), "subtle");
    EXPECT_EQ(d.string("dock.badges"), "memory");
    EXPECT_EQ(d.string("menuBarDisplay"), "iconOnly");
    // The two records are kept as nested JSON values.
    EXPECT_EQ(d.value("dock.badgeSettings"), (nlohmann::json{{"memoryThreshold", 1000}, {"cpuThreshold", 25.5}}));
    // Compared after parsing, so the check covers the round trip and does not fix the record's
    // exact JSON layout.
    EXPECT_EQ(AlertSettings::fromJson(*d.value("alertSettings")), alerts);

    // A second store reads them all back.
    MonitorFixture g;
    // Must come before create(): the new store reads its settings while it is being created.
    g.defaults = f.defaults;
    g.create();
    EXPECT_TRUE(g.store->floatingVisible.get());
    EXPECT_EQ(g.store->floatingTheme.get(), FloatingTheme::light);
    EXPECT_EQ(g.store->floatingLook.get(), FloatingLook::subtle);
    EXPECT_EQ(g.store->dockBadges.get(), DockBadgeMode::memory);
    EXPECT_EQ(g.store->dockBadgeSettings.get(), (DockBadgeSettings{1000, 25.5}));
    EXPECT_EQ(g.store->menuBarDisplay.get(), MenuBarDisplay::iconOnly);
    EXPECT_EQ(g.store->alertSettings.get(), alerts);
}

TEST(MonitorStoreSettings, TheSettingsFileOfTheStandardDomainCarriesThemAcrossStarts) {
    // Declared first and so destroyed last, after both stores that use files under it.
    quorvel::testing::TemporaryFolder config{"quorvel-monitor-config"};
    // Places the standard domain's file inside the temporary folder, so the test neither reads nor
    // changes the settings of the user running it.
    const Environment environment{{"XDG_CONFIG_HOME", config.path().string()}};
    {
        // The inner block ends the first store before the file is read, as when one run of the
        // program ends and another starts.
        MonitorFixture f;
        f.defaults = nullptr;
        // Built by hand instead of through create(), so that the store works on file-backed
        // defaults; the remaining services still come from the fixture.
        f.store = std::make_unique<MonitorStore>(
            MonitorStoreServices{f.main,
                                 f.scheduler,
                                 f.clock,
                                 FileUserDefaults::shared(FileUserDefaults::standardDomain, environment),
                                 f.source.make(),
                                 f.poster,
                                 {"quorvel-brenlix"}});
        f.store->floatingVisible.set(true);
        f.store->dockBadgeSettings.set(DockBadgeSettings{7, 3.5});
        f.store->menuBarDisplay.set(MenuBarDisplay::bar);
    }
    const auto stored =
        nlohmann::json::parse(quorvel::testing::readFile(config.path() / "quorvel" / "com.quorvel.brenlix.json"));
    // Compares the whole file, so a setting that was never assigned must not appear in it. The
    // order of keys plays no part in the comparison.
    EXPECT_EQ(stored, (nlohmann::json{{"floating.visible", true},
                                      {"dock.badgeSettings", {{"cpuThreshold", 3.5}, {"memoryThreshold", 7}}},
                                      {"menuBarDisplay", "bar"}}));
    MonitorFixture g;
    // Opens the path with a new FileUserDefaults instead of asking shared() again, so the values
    // must come from the disk and not from an object the first store used.
    g.store = std::make_unique<MonitorStore>(
        MonitorStoreServices{g.main,
                             g.scheduler,
                             g.clock,
                             std::make_shared<FileUserDefaults>(config.path() / "quorvel" / "com.quorvel.brenlix.json"),
                             g.source.make(),
                             g.poster,
                             {"quorvel-brenlix"}});
    EXPECT_TRUE(g.store->floatingVisible.get());
    EXPECT_EQ(g.store->dockBadgeSettings.get(), (DockBadgeSettings{7, 3.5}));
    EXPECT_EQ(g.store->menuBarDisplay.get(), MenuBarDisplay::bar);
}

struct StoredCase {
    const char* name;
    const char* key;
    // Can be any JSON type, since some cases store a number or a text where another type is
    // needed.
    nlohmann::json stored;
};

class UnusableStoredValues : public ::testing::TestWithParam<StoredCase> {};

// Only one key is seeded, yet all the settings are compared with their defaults, so a bad value
// must not disturb its neighbours either.
TEST_P(UnusableStoredValues, ReadAsTheDefaultAndStayUntilTheNextAssignment) {
    const StoredCase& c = GetParam();
    MonitorFixture f;
    f.defaults->setValue(c.key, c.stored);
    f.defaults->clearWrites();
    f.create();
    EXPECT_EQ(f.store->menuBarDisplay.get(), MenuBarDisplay::barAndPercent);
    EXPECT_EQ(f.store->floatingTheme.get(), FloatingTheme::system);
    EXPECT_EQ(f.store->floatingLook.get(), FloatingLook::glass);
    EXPECT_EQ(f.store->dockBadges.get(), DockBadgeMode::off);
    EXPECT_FALSE(f.store->floatingVisible.get());
    EXPECT_EQ(f.store->alertSettings.get(), AlertSettings());
    EXPECT_EQ(f.store->dockBadgeSettings.get(), DockBadgeSettings());
    // Falling back to a default happens in memory only: the store neither overwrites nor removes
    // the value it could not use.
    EXPECT_TRUE(f.defaults->writes().empty());
    EXPECT_EQ(f.defaults->value(c.key), c.stored);
}

void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

// Names are matched with case, so "Bar" and "GLASS" are unknown. A record is taken whole or not at
// all: alertsMissingAKey turns three alerts off, but one absent key brings back the full defaults,
// and a memoryThreshold of -1 also discards the usable cpuThreshold of 3.0.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableStoredValues,
                         ::testing::Values(StoredCase{"displayInOtherCase", "menuBarDisplay", "Bar"},
                                           StoredCase{"displayNotAString", "menuBarDisplay", 1},
                                           StoredCase{"themeUnknown", "floating.theme", "sepia"},
                                           StoredCase{"lookUnknown", "floating.look", "GLASS"},
                                           StoredCase{"badgesUnknown", "dock.badges", "disk"},
                                           StoredCase{"visibleNotABoolean", "floating.visible", "true"},
                                           StoredCase{"alertsMissingAKey", "alertSettings",
                                                      nlohmann::json{{"memoryPressureEnabled", false},
                                                                     {"lowDiskEnabled", false},
                                                                     {"heavyAppEnabled", false},
                                                                     {"lowDiskThreshold", 1}}},
                                           StoredCase{"alertsAsText", "alertSettings", "{}"},
                                           StoredCase{"badgeSettingsWrongType", "dock.badgeSettings",
                                                      nlohmann::json{{"memoryThreshold", -1}, {"cpuThreshold", 3.0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- publishing rule and after-change steps -------------------------------------

TEST(MonitorStoreSettings, AnEqualValueNotifiesNobodyButItsStepStillRuns) {
    MonitorFixture f;
    f.create();
    int desktopChanges = 0;
    int ticks = 0;
    // The loops are never run in this test, so a call to onTick can only come straight from an
    // assignment and not from a sampling tick.
    f.store->onDesktopChange = [&] { ++desktopChanges; };
    f.store->onTick = [&] { ++ticks; };
    int notified = 0;
    // Subscribing does not itself call back, as the count of 0 after the equal assignments shows.
    auto a = f.store->floatingLook.subscribe([&](auto) { ++notified; });
    auto b = f.store->menuBarDisplay.subscribe([&](auto) { ++notified; });
    auto c = f.store->dockBadgeSettings.subscribe([&](const auto&) { ++notified; });
    f.defaults->clearWrites();
    f.store->floatingLook.set(FloatingLook::glass);
    f.store->menuBarDisplay.set(MenuBarDisplay::barAndPercent);
    f.store->dockBadgeSettings.set(DockBadgeSettings());
    EXPECT_EQ(notified, 0);
    // All three keys are written although no value changed; together the three assignments call
    // each hook once.
    EXPECT_EQ(f.defaults->writes(),
              (std::vector<std::string>{"floating.look", "menuBarDisplay", "dock.badgeSettings"}));
    EXPECT_EQ(desktopChanges, 1);
    EXPECT_EQ(ticks, 1);
    f.store->floatingLook.set(FloatingLook::solid);
    EXPECT_EQ(notified, 1);
}

// Hovering is the exception to the rule that an after-change step runs even for an equal value.
// The count goes 0 for the equal hover, 1 for the real one, 2 for an equal expanded, then 4 after
// the equal badge mode and visibility, with the theme adding nothing.
TEST(MonitorStoreSettings, HoverCallsTheHookOnlyOnAChangeWhileExpandedAlwaysDoes) {
    MonitorFixture f;
    f.create();
    int desktopChanges = 0;
    f.store->onDesktopChange = [&] { ++desktopChanges; };
    f.store->floatingHovering.set(false);
    EXPECT_EQ(desktopChanges, 0);
    f.store->floatingHovering.set(true);
    EXPECT_EQ(desktopChanges, 1);
    f.store->floatingExpanded.set(false);
    EXPECT_EQ(desktopChanges, 2);
    f.store->floatingTheme.set(FloatingTheme::dark);  // no hook
    f.store->dockBadges.set(DockBadgeMode::off);
    f.store->floatingVisible.set(false);
    EXPECT_EQ(desktopChanges, 4);
}

// A hook may assign to the store from inside its own call, and the nested hook call runs before
// that assignment returns. The visible flag is already false, but assigning it still makes call 1;
// collapsing inside it makes call 2, which finds no panel and stops.
TEST(MonitorStoreSettings, AHookThatAssignsAgainReachesAFixedPoint) {
    MonitorFixture f;
    f.create();
    bool panel = true;
    int calls = 0;
    // The floating monitor drops its panel, then collapses: the nested call finds no panel.
    f.store->onDesktopChange = [&] {
        ++calls;
        if (!f.store->floatingVisible.get() && panel) {
            // Must be cleared before the nested assignment. Otherwise the inner call would still
            // see a panel and assign again, without end.
            panel = false;
            f.store->floatingExpanded.set(false);
        }
    };
    f.store->floatingVisible.set(false);
    EXPECT_EQ(calls, 2);
}

// JSON has no form for infinity. The key is removed instead of keeping the earlier {1, 2.0}, which
// a later start would otherwise read back as if it were current.
TEST(MonitorStoreSettings, BadgeThresholdsJsonCannotHoldRemoveTheKey) {
    MonitorFixture f;
    f.create();
    f.store->dockBadgeSettings.set(DockBadgeSettings{1, 2.0});
    // Makes sure there is something to remove, or the check after the infinite threshold would
    // prove nothing.
    ASSERT_TRUE(f.defaults->value("dock.badgeSettings"));
    f.store->dockBadgeSettings.set(DockBadgeSettings{1, std::numeric_limits<double>::infinity()});
    EXPECT_FALSE(f.defaults->value("dock.badgeSettings"));
    // A leading minus in the log marks a removal.
    EXPECT_EQ(f.defaults->writes().back(), "-dock.badgeSettings");
}

TEST(MonitorStoreSettings, DerivedValues) {
    MonitorFixture f;
    f.create();
    EXPECT_FALSE(f.store->dockBadgesActive());
    f.store->dockBadges.set(DockBadgeMode::cpu);
    EXPECT_TRUE(f.store->dockBadgesActive());
    f.store->floatingLook.set(FloatingLook::faint);
    EXPECT_EQ(f.store->effectiveFloatingLook(), FloatingLook::faint);
}

// The two clocks are set far apart, so a wall-clock reading could not pass for 5 s. They are set
// before create() because the time is taken at creation.
TEST(MonitorStoreSettings, LaunchedAtIsMonotonicTime) {
    MonitorFixture f;
    f.clock.setMonotonic(5s);
    f.clock.setWallSeconds(1e9);
    f.create();
    EXPECT_EQ(f.store->launchedAt(), 5s);
}

// --- window opening --------------------------------------------------------------

TEST(MonitorStoreWindows, ADashboardAskedForBeforeTheOpenerOpensOnceWhenItComes) {
    MonitorFixture f;
    f.create();
    // Requests made without an opener are remembered as one, not counted: two calls lead to a
    // single open and activate.
    f.store->openDashboard();
    f.store->openDashboard();
    auto opener = std::make_shared<FakeWindowOpener>();
    f.store->adoptOpenWindow(opener);
    EXPECT_EQ(opener->events, (std::vector<std::string>{"open dashboard", "activate"}));
    f.store->openDashboard();
    // With an opener in place a request acts at once, adding its own open and activate to the two
    // events already there.
    EXPECT_EQ(opener->events.size(), 4u);
}

struct WindowArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    // What the opener must log, in order; empty means that it is not called at all.
    std::vector<std::string> events;
};

class WindowArguments : public ::testing::TestWithParam<WindowArgumentCase> {};

TEST_P(WindowArguments, AreAppliedAtTheFirstAdoptionOnly) {
    const WindowArgumentCase& c = GetParam();
    MonitorFixture f;
    std::vector<std::string> arguments{"quorvel-brenlix"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    f.create(arguments);
    auto opener = std::make_shared<FakeWindowOpener>();
    f.store->adoptOpenWindow(opener);
    EXPECT_EQ(opener->events, c.events);
    // A separate opener with its own log, so any argument applied a second time would show up
    // here.
    auto again = std::make_shared<FakeWindowOpener>();
    f.store->adoptOpenWindow(again);
    EXPECT_TRUE(again->events.empty());
}

void PrintTo(const WindowArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

// Any appearance value other than the exact "dark" means light, so "Dark" gives light, while a
// missing value changes nothing. "--open" is stricter: "Settings" opens nothing, and only the
// first of two counts. In the case named both, the appearance is set before the window opens
// although it comes later in the arguments.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowArguments,
    ::testing::Values(
        WindowArgumentCase{"none", {}, {}}, WindowArgumentCase{"dark", {"--appearance", "dark"}, {"appearance dark"}},
        WindowArgumentCase{"darkInOtherCaseIsLight", {"--appearance", "Dark"}, {"appearance light"}},
        WindowArgumentCase{"appearanceLast", {"--appearance"}, {}},
        WindowArgumentCase{"openSettings", {"--open", "settings", "--open", "cleanup"}, {"open settings", "activate"}},
        WindowArgumentCase{"openInOtherCase", {"--open", "Settings"}, {}},
        WindowArgumentCase{
            "both", {"--open", "cleanup", "--appearance", "light"}, {"appearance light", "open cleanup", "activate"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Adopting the same opener again still notifies subscribers, unlike an equal value assigned to a
// setting.
TEST(MonitorStoreWindows, EveryAdoptionIsPublishedAndServesPendingRequests) {
    MonitorFixture f;
    f.create();
    int published = 0;
    int served = 0;
    auto s = f.store->openWindow.subscribe([&](const auto&) { ++published; });
    f.store->servePendingWindowRequest = [&] {
        ++served;
        EXPECT_TRUE(f.store->openWindow.get());  // the opener is in place first
    };
    auto opener = std::make_shared<FakeWindowOpener>();
    f.store->adoptOpenWindow(opener);
    f.store->adoptOpenWindow(opener);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(served, 2);
}

}  // namespace
}  // namespace brenlix::app::testing
