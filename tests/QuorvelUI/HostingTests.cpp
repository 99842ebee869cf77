/*
 * Drives a SuiteParticipant over the fakes of a Rig and checks when it gains, keeps and loses the
 * host role, and what the host does with settings, item, panel and hot key. Hosting needs an
 * acquired lock and a live record of a second member; isHost() also waits for a visible item, so
 * host() can be set while isHost() is false. Time moves only through the rig, so a check placed
 * before an advance shows that nothing happened early.
 */
#include <gtest/gtest.h>

#include "KitFakes.h"
#include "Support/Files.h"

namespace quorvel::ui {
namespace {

using namespace testing;

std::string glances(Rig& rig) {
    return rig.folders[0].glancesURL().string();
}

TEST(Hosting, RulesTable) {
    struct Case {
        const char* name;
        SuiteApp app;
        bool lockHeld;
        bool secondMember;
        bool itemVisible;
        bool lockMade;
        bool hostMade;
        bool isHost;
    };
    // A row that makes no lock must leave lockHeld false, since latest() needs at least one lock.
    // The last row separates hostMade from isHost: the host object exists, but its invisible item
    // keeps the role from being reported.
    const Case cases[] = {
        {"cannot host", SuiteApp::tamsel, false, true, true, false, false, false},
        {"waiting for the lock", SuiteApp::brenlix, false, true, true, true, false, false},
        {"lock held, alone", SuiteApp::brenlix, true, false, true, true, false, false},
        {"lock held, suite active", SuiteApp::kesmar, true, true, true, true, true, true},
        {"item never visible", SuiteApp::pellin, true, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.items.visible = c.itemVisible;
        auto p = rig.make(c.app);
        // Checked before any other record exists: the lock is requested during construction, not
        // when the suite turns active.
        EXPECT_EQ(!rig.locks.made.empty(), c.lockMade) << c.name;
        if (c.secondMember) rig.writeRecord(rig.other(SuiteApp::fulbo));
        if (c.lockHeld) {
            rig.locks.latest().acquire();
            rig.executor.runAll();
        }
        rig.advance(3.1);  // every visibility recheck
        EXPECT_EQ(p->host() != nullptr, c.hostMade) << c.name;
        EXPECT_EQ(p->isHost().get(), c.isHost) << c.name;
    }
}

TEST(Hosting, BecomingHostLoadsTheSettingsAndClaimsHostingInTheRecord) {
    Rig rig;
    SuiteSettings stored;
    stored.floatingExpanded = true;
    // The default is false, so the value checked at the end can only have come from this file.
    quorvel::testing::writeFile(rig.folders[0].settingsURL(), stored.encode());
    auto p = rig.make();
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    rig.locks.latest().acquire();
    rig.executor.runAll();
    EXPECT_EQ(p->host(), nullptr) << "alone: no host";
    EXPECT_FALSE(rig.written(SuiteApp::brenlix)->hosting);
    // Writing also fires the watcher, and the host must exist on the next line without any
    // advance.
    rig.writeRecord(rig.other(SuiteApp::kesmar));
    ASSERT_NE(p->host(), nullptr);
    EXPECT_TRUE(p->isHost().get());
    EXPECT_TRUE(p->settings().floatingExpanded) << "read from the first folder";
    EXPECT_TRUE(rig.written(SuiteApp::brenlix)->hosting) << "written at once";
    EXPECT_EQ(rig.locks.latest().files, std::vector<std::string>{rig.folders[0].lockURL().string()});
}

TEST(Hosting, AnItemThatBecomesVisibleWithinTheRechecksMakesTheHost) {
    Rig rig;
    rig.items.visible = false;
    auto p = rig.make();
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    rig.makeHost(*p);
    ASSERT_NE(p->host(), nullptr);
    EXPECT_FALSE(p->isHost().get());
    rig.advance(1.0);
    EXPECT_FALSE(p->isHost().get());
    // Set on the item itself: rig.items.visible is copied only into items made later.
    rig.items.latest()->visible = true;
    rig.advance(0.25);
    EXPECT_TRUE(p->isHost().get());
    EXPECT_TRUE(rig.written(SuiteApp::brenlix)->hosting);
}

TEST(Hosting, AnInactiveSuiteTearsTheHostDownAndKeepsTheLock) {
    Rig rig;
    auto p = rig.make();
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    rig.makeHost(*p);
    ASSERT_TRUE(p->isHost().get());
    rig.advance(30);  // the other member's record is long stale
    EXPECT_EQ(p->host(), nullptr);
    EXPECT_FALSE(p->isHost().get());
    EXPECT_TRUE(rig.items.made[0]->withdrawn);
    EXPECT_FALSE(rig.written(SuiteApp::brenlix)->hosting);
    // Only the host goes when the peer does; shutdown, by contrast, releases the lock too.
    EXPECT_FALSE(rig.locks.latest().released);
    EXPECT_TRUE(rig.keys.grabbed.empty()) << "the suite hot key goes with the host";
}

TEST(Hosting, SettingsWritesOnlyFromTheHostAndSavedOnceAfterABurst) {
    Rig rig(2);
    auto p = rig.make();
    SuiteSettings changed = p->settings();
    changed.floatingExpanded = true;
    p->setSettings(changed);
    EXPECT_FALSE(p->settings().floatingExpanded) << "not host: dropped";
    // Longer than the save delay, so a change that was merely queued would have reached the file
    // by now.
    rig.advance(1);
    EXPECT_FALSE(std::filesystem::exists(rig.folders[0].settingsURL()));

    rig.makeHost(*p);
    ASSERT_TRUE(p->isHost().get());
    p->setSettings(changed);
    // The first change comes at 0 s, the second at 0.1 s. At 0.49 s there is still no file,
    // although 0.4 s have passed since the first, so the second restarted the delay; the save
    // falls between 0.49 and 0.51 s.
    rig.advance(0.1);
    SuiteSettings second = changed;
    // An empty list, not an absent one: the two must stay distinct through the file, hence both
    // checks below.
    second.menuBarValues = std::vector<MetricRef>{};
    p->setSettings(second);
    rig.advance(0.39);
    EXPECT_FALSE(std::filesystem::exists(rig.folders[0].settingsURL())) << "not yet";
    rig.advance(0.02);
    for (const auto& folder : rig.folders) {
        const SuiteSettings saved = SuiteSettings::read(folder);
        EXPECT_TRUE(saved.floatingExpanded);
        ASSERT_TRUE(saved.menuBarValues);
        EXPECT_TRUE(saved.menuBarValues->empty());
    }
}

TEST(Hosting, SavingKeepsOtherMembersKeys) {
    Rig rig;
    quorvel::testing::writeFile(rig.folders[0].settingsURL(), "{\"future\":{\"a\":1},\"floatingVisible\":false}");
    auto p = rig.make();
    rig.makeHost(*p);
    // Another member adds a key after this one read the file.
    quorvel::testing::writeFile(rig.folders[0].settingsURL(),
                                "{\"future\":{\"a\":1},\"floatingVisible\":false,\"later\":true}");
    // The watcher was not fired, so these settings stem from the earlier read, before the key was
    // added. The save must merge into the file as it now stands, not write back what was loaded.
    SuiteSettings s = p->settings();
    s.floatingExpanded = true;
    p->setSettings(s);
    rig.advance(0.5);
    const std::string text = quorvel::testing::readFile(rig.folders[0].settingsURL());
    EXPECT_NE(text.find("\"later\":true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"future\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"floatingExpanded\":true"), std::string::npos) << text;
}

TEST(Hosting, FloatingBarMovesAreStoredOnlyByTheHost) {
    Rig rig;
    auto p = rig.make();
    p->floatingBarMoved({10, 500});
    EXPECT_FALSE(p->settings().floatingTopLeft);
    rig.makeHost(*p);
    p->floatingBarMoved({10, 500});
    ASSERT_TRUE(p->settings().floatingTopLeft);
    rig.advance(0.41);
    auto saved = SuiteSettings::read(rig.folders[0]).floatingTopLeft;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->x, 10);
    EXPECT_EQ(saved->y, 500);
}

TEST(Hosting, ATrayPositionIsCopiedAndSavedAtOnce) {
    Rig rig;
    auto p = rig.make();
    rig.makeHost(*p);
    rig.advance(4.5);
    EXPECT_FALSE(std::filesystem::exists(rig.folders[0].settingsURL())) << "no position: nothing";
    rig.items.position = 812;
    rig.advance(4.5);
    EXPECT_EQ(SuiteSettings::read(rig.folders[0]).statusItemPosition, 812);
}

TEST(Hosting, ShutdownSavesAPendingChangeAndReleasesTheLock) {
    Rig rig;
    auto p = rig.make();
    rig.makeHost(*p);
    SuiteSettings s = p->settings();
    s.floatingExpanded = true;
    p->setSettings(s);
    // No time passes after setSettings, so the delayed save cannot have run; shutdown has to write
    // the change itself.
    p->shutdown();
    EXPECT_TRUE(SuiteSettings::read(rig.folders[0]).floatingExpanded);
    EXPECT_TRUE(rig.locks.latest().released);
    EXPECT_TRUE(rig.items.made[0]->withdrawn);
    EXPECT_FALSE(p->isHost().get());
}

// ---- the host's updates ----

TEST(HostUpdates, TheItemIsTouchedOnlyWhenItsValuesOrLevelChange) {
    Rig rig;
    auto p = rig.make();
    rig.makeHost(*p, SuiteApp::kesmar);
    ItemState* item = rig.items.latest();
    const int after = item->updates;
    rig.watcher.fire(glances(rig));
    EXPECT_EQ(item->updates, after) << "same values";
    rig.writeRecord(rig.other(SuiteApp::kesmar, {cpu(3)}));
    EXPECT_EQ(item->updates, after + 1);
    ASSERT_EQ(item->lastValues.size(), 1u);
    rig.writeRecord(rig.other(SuiteApp::kesmar, {cpu(3)}, false, GlanceLevel::alert));
    EXPECT_EQ(item->updates, after + 2);
    EXPECT_EQ(item->lastWorst, GlanceLevel::alert);
}

TEST(HostUpdates, TheFloatingBarFollowsTheSettingsAndKeepsItsPanel) {
    Rig rig;
    auto p = rig.make();
    rig.makeHost(*p);
    SuiteSettings s = p->settings();
    s.floatingVisible = true;
    p->setSettings(s);
    FloatingPanel* panel = p->host()->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    // The default place is 16 in from the right and top edges of the 1440 by 875 screen: 1440 - 16
    // - 300 = 1124 and 875 - 16 - 132 = 727, with y growing upwards.
    EXPECT_EQ(rig.panels.latest->frame(), Rect(1124, 727, 300, 132));
    const int fronts = rig.panels.latest->fronts;
    rig.watcher.fire(glances(rig));
    EXPECT_EQ(rig.panels.made, 1);
    EXPECT_EQ(rig.panels.latest->fronts, fronts) << "not brought to the front again";

    rig.panels.latest->dragTo({300, 600});
    // Taken afresh after the drag: setSettings passes the whole struct, so a copy from before the
    // drag could carry an older position.
    s = p->settings();
    s.floatingVisible = false;
    p->setSettings(s);
    EXPECT_FALSE(panel->isVisible());
    s.floatingVisible = true;
    s.floatingExpanded = true;
    p->setSettings(s);
    EXPECT_EQ(p->host()->panel(), panel) << "the same panel object";
    // The top left corner stays at (300, 600) while the size changes, so the new y is 600 - 460 =
    // 140.
    EXPECT_EQ(rig.panels.latest->frame(), Rect(300, 140, 340, 460)) << "at its last place, expanded";
}

TEST(HostUpdates, TheHotKeyTogglesTheBarAndSavesLater) {
    Rig rig;
    auto p = rig.make();
    rig.makeHost(*p);
    ASSERT_NE(p->host()->hotKey(), nullptr);
    EXPECT_TRUE(p->host()->hotKey()->isRegistered());
    rig.keys.pressKey(46, 0x1800);
    // The press only queues the action; without this the toggle would not have run yet.
    rig.executor.runAll();
    EXPECT_TRUE(p->settings().floatingVisible);
    ASSERT_NE(p->host()->panel(), nullptr);
    EXPECT_TRUE(p->host()->panel()->isVisible());
    rig.advance(0.41);
    EXPECT_TRUE(SuiteSettings::read(rig.folders[0]).floatingVisible);
}

TEST(HostUpdates, AHotKeyPressWhileTheItemIsInvisibleChangesNothing) {
    Rig rig;
    rig.items.visible = false;
    auto p = rig.make();
    rig.makeHost(*p);
    // The host object exists, so the unchanged setting below is due to the item, not to a missing
    // host.
    ASSERT_NE(p->host(), nullptr);
    rig.keys.pressKey(46, 0x1800);
    rig.executor.runAll();
    EXPECT_FALSE(p->settings().floatingVisible);
}

TEST(HostUpdates, WithoutSystemObservationNoHotKeyAndNoLog) {
    ScopedLog log;
    Rig rig;
    auto p = rig.make(SuiteApp::brenlix, {.observeSystem = false, .staleAfter = {}, .onOpen = {}});
    rig.makeHost(*p);
    ASSERT_NE(p->host(), nullptr);
    EXPECT_EQ(p->host()->hotKey(), nullptr);
    EXPECT_EQ(rig.keys.grabs, 0);
    EXPECT_EQ(log.sink->count("shortcut"), 0);
}

TEST(HostUpdates, AKeyHeldByAnotherProgramIsAskedForAgainAtEachUpdate) {
    ScopedLog log;
    Rig rig;
    // Must be set before makeHost, where the key is first asked for.
    rig.keys.heldElsewhere = true;
    auto p = rig.make();
    rig.makeHost(*p);
    ASSERT_NE(p->host()->hotKey(), nullptr);
    EXPECT_FALSE(p->host()->hotKey()->isRegistered());
    EXPECT_EQ(log.sink->count("the suite shortcut Ctrl+Alt+M could not be registered: another program holds"), 1);
    EXPECT_EQ(log.sink->count("duplicate"), 0);
    rig.keys.heldElsewhere = false;
    rig.advance(4.5);
    EXPECT_TRUE(p->host()->hotKey()->isRegistered());
}

TEST(HostUpdates, IsActiveIsToldBeforeTheHostTakesTheKey) {
    Rig rig;
    auto p = rig.make();
    // The app's own Ctrl+Alt+M, given up when the suite turns active.
    auto own = std::make_unique<GlobalHotKey>(rig.hotKeys, 46, 0x1800, [] {});
    // The app's key and the host's share one registry, so a host asking first would get
    // duplicateInProcess. The test of own lets the callback run again once the key is gone.
    // Declared last, the subscription ends before what it captures.
    auto subscription = p->isActive().subscribe([&](const bool& active) {
        if (active && own) {
            own->invalidate();
            own.reset();
        }
    });
    rig.makeHost(*p);
    ASSERT_NE(p->host(), nullptr);
    EXPECT_TRUE(p->host()->hotKey()->isRegistered()) << "no duplicate: the app's own key went first";
}

TEST(HostUpdates, TearDownWithoutAPanelWithdrawsTheItemAndTheKeyOnly) {
    Rig rig;
    auto p = rig.make();
    rig.makeHost(*p);
    // Called directly while the participant still exists. The floating bar was not shown in this
    // test, so there is no panel to close.
    p->host()->tearDown();
    EXPECT_TRUE(rig.items.made[0]->withdrawn);
    EXPECT_TRUE(rig.keys.grabbed.empty());
    EXPECT_EQ(rig.panels.made, 0);
}

}  // namespace
}  // namespace quorvel::ui
