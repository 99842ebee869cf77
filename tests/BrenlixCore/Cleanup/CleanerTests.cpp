#include "BrenlixCore/Cleanup/Cleaner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "BrenlixCore/Cleanup/FixtureTree.h"
#include "BrenlixCore/Cleanup/RecordingFileOperations.h"
#include "Support/ChildProcess.h"

namespace brenlix {
namespace {

using cleanuptest::exists;
using cleanuptest::makeFolders;
using cleanuptest::makeLink;
using cleanuptest::TempFolder;
using cleanuptest::writeFile;

using cleanuptest::RecordingFileOperations;

// Shared state for the tests below. The hooks made by cleaner() capture this and read the fields
// when they are called, so a change to users, duringTool or toolOutcome also reaches a Cleaner
// that was built earlier.
class CleanerTest : public ::testing::Test {
protected:
    TempFolder temp;
    // Built from temp, so it has to be declared after it: members are initialised in declaration
    // order.
    std::string home = temp / "home";
    std::shared_ptr<RecordingFileOperations> ops = std::make_shared<RecordingFileOperations>();
    int vmScans = 0;
    // Counts on across every Cleaner a test makes, so only the first run of a test sees the
    // readings 1000 and 1010.
    int freeCalls = 0;
    int toolRuns = 0;
    ToolOutcome toolOutcome{0, ""};
    std::function<void()> duringTool;
    std::vector<ProcessUse> users;

    void SetUp() override { makeFolders(home); }

    // Builds a Cleaner with all outside effects stubbed. The set of running machine ids is
    // captured by copy because the hook outlives this call's parameter; the captured this means
    // the Cleaner must not outlive the fixture.
    Cleaner cleaner(std::set<std::string> running = {}) {
        Cleaner c(home, SafetyPolicy(home), ops);
        c.processesUsing = [this](const std::string&) { return users; };
        // Each reading is 10 higher than the one before: 1000, 1010, 1020. A report therefore
        // shows which reading went into which field.
        c.freeSpace = [this] { return static_cast<std::uint64_t>(1000 + 10 * freeCalls++); };
        c.deleteUnavailableSimulators = [this] {
            ++toolRuns;
            if (duringTool) duringTool();
            return toolOutcome;
        };
        c.runningVirtualMachineIDs = [this, running](const std::filesystem::path&) {
            ++vmScans;
            return running;
        };
        return c;
    }

    // Makes an item as it would be offered for a path below the home. The id falls back to the
    // relative path, and the title is the last path component, so ".npm/_npx" is titled "_npx".
    // Call it after creating the file or folder, or the identity noted will be that of a missing
    // entry.
    CleanupItem item(const std::string& relative, CleanupKind kind = CleanupKind::regenerable,
                     const std::string& id = "") {
        CleanupItem i;
        i.id = id.empty() ? relative : id;
        i.title = std::filesystem::path(relative).filename().string();
        i.url = home + "/" + relative;
        i.kind = kind;
        // As the session does: what sits there when it is offered.
        i.offeredIdentity = EntryLookup::lookAt(i.url.native());
        return i;
    }
};

// Each case is stopped by one gate and must give that gate's exact text. Some items would fail a
// later gate too, which pins the order: a blocked reason comes before the running machine, and the
// kept copy before the policy.
TEST_F(CleanerTest, TheGatesSkipWithTheirTextsInOrder) {
    writeFile(home + "/.npm/_cacache/f", "x");
    writeFile(home + "/Downloads/a.dmg", "same");
    writeFile(home + "/Downloads/b.dmg", "same");
    writeFile(home + "/Downloads/c.dmg", "same");
    // As long as the other three files, four bytes, so a comparison of sizes alone could not tell
    // it from c.dmg.
    writeFile(home + "/Downloads/d.dmg", "diff");
    makeFolders(home + "/.colima");
    makeFolders(home + "/Library/Developer/CoreSimulator/Devices");
    makeLink(home + "/.npm/_cacache", home + "/.npm/cache-link");

    struct Case {
        const char* name;
        CleanupItem item;
        DeleteMode mode;
        std::string reason;
    };
    CleanupItem blocked = item(".npm/_cacache");
    blocked.blockedReason = "Busy right now";
    // This item keeps the title ".colima", while the running item below gets "Colima VM", the name
    // that the running text is expected to carry.
    CleanupItem blockedAndRunning = item(".colima", CleanupKind::personal, "colima-vm");
    blockedAndRunning.blockedReason = "Colima VM is running \u2014 quit it first";
    CleanupItem running = item(".colima", CleanupKind::personal, "colima-vm");
    running.title = "Colima VM";
    CleanupItem simulators =
        item("Library/Developer/CoreSimulator/Devices", CleanupKind::regenerable, "simulators-unavailable");
    // The action, not the path, is what makes trash mode impossible: the tool deletes the devices
    // itself and has no trash to put them in.
    simulators.action = CleanupAction::deleteUnavailableSimulators;
    CleanupItem keptGone = item("../outside.dmg", CleanupKind::personal);  // the policy would refuse it too
    keptGone.requiresExisting = home + "/Downloads/vanished.dmg";
    CleanupItem notIdentical = item("Downloads/c.dmg", CleanupKind::personal);
    notIdentical.requiresExisting = home + "/Downloads/d.dmg";
    CleanupItem link = item(".npm/cache-link");
    makeLink(home + "/Downloads/a.dmg", home + "/Downloads/kept-link.dmg");
    CleanupItem keptIsLink = item("Downloads/b.dmg", CleanupKind::personal);
    keptIsLink.requiresExisting = home + "/Downloads/kept-link.dmg";  // same bytes, but through a link

    const Case cases[] = {
        {"blocked", blocked, DeleteMode::permanent, "Busy right now"},
        {"blocked wins over running", blockedAndRunning, DeleteMode::trash,
         "Colima VM is running \u2014 quit it first"},
        {"machine running", running, DeleteMode::trash, "Colima VM is running \u2014 quit it first"},
        {"simulators in trash mode", simulators, DeleteMode::trash,
         "Simulators can only be deleted permanently \u2014 choose Delete permanently to include them"},
        {"kept copy gone, before the policy", keptGone, DeleteMode::trash,
         "The copy that was going to be kept (vanished.dmg) is gone"},
        {"kept copy no longer identical", notIdentical, DeleteMode::trash,
         "The copy that was going to be kept (d.dmg) is no longer identical"},
        {"kept copy is now a link", keptIsLink, DeleteMode::trash,
         "The copy that was going to be kept (kept-link.dmg) is no longer identical"},
        {"policy refusal", link, DeleteMode::permanent, "Is a symbolic link; links are never followed for deletion"},
    };
    // The roots cover all the items but the one at "../outside.dmg", so the link is refused for
    // being a link and not for lying outside the roots.
    std::vector<std::filesystem::path> roots = {home + "/.npm", home + "/.colima", home + "/Downloads",
                                                home + "/Library/Developer/CoreSimulator/Devices"};
    for (const auto& c : cases) {
        // One item per run ties the single skipped entry to its case. The machine is reported as
        // running in all of them, but only matters to the items whose id is "colima-vm".
        const auto report = cleaner({"colima-vm"}).run({c.item}, roots, c.mode);
        ASSERT_EQ(report.skipped.size(), 1u) << c.name;
        EXPECT_EQ(report.skipped[0].reason, c.reason) << c.name;
        EXPECT_EQ(report.skipped[0].path, c.item.url.string()) << c.name;
        EXPECT_EQ(report.skipped[0].title, c.item.title) << c.name;
        EXPECT_TRUE(report.deleted.empty()) << c.name;
    }
    // Checked once after the loop, because the recorder and the tool counter are shared by all
    // cases: not one of the refusals may have reached an operation.
    EXPECT_TRUE(ops->calls.empty());
    EXPECT_EQ(toolRuns, 0);
    EXPECT_TRUE(exists(home + "/.npm/_cacache/f"));
}

// Personal items go to the trash even when permanent deletion is asked for, and the entry is then
// marked as downgraded. Regenerable items get the mode that was requested.
TEST_F(CleanerTest, ModesAreChosenByKindAndRecordedWithTheUrlPath) {
    struct Case {
        CleanupKind kind;
        DeleteMode requested;
        const char* operation;
        DeleteMode used;
        bool downgraded;
    };
    const Case cases[] = {
        {CleanupKind::personal, DeleteMode::permanent, "trash", DeleteMode::trash, true},
        {CleanupKind::personal, DeleteMode::trash, "trash", DeleteMode::trash, false},
        {CleanupKind::regenerable, DeleteMode::trash, "trash", DeleteMode::trash, false},
        {CleanupKind::regenerable, DeleteMode::permanent, "remove", DeleteMode::permanent, false},
    };
    // The item is reached through a linked home (the only link allowed on
    // its way): the operation gets the real path, the record keeps the
    // item's own path.
    writeFile(home + "/work/real/node_modules/pkg/file", std::string(10000, 'z'));
    const std::string linkedHome = temp / "home-link";
    makeLink(home, linkedHome);
    for (const auto& c : cases) {
        // The recorder is shared by the four rounds, so it is emptied for the count of one call
        // below to hold in each.
        ops->calls.clear();
        CleanupItem i = item("work/real/node_modules", c.kind);
        // The identity was noted through the real home and stays valid, since the linked path
        // leads to the same folder.
        i.url = linkedHome + "/work/real/node_modules";
        Cleaner run = cleaner();
        // The policy has to be built for the linked home as well. With the policy for the real
        // home, the item's path would not lie below the home it knows.
        run.policy = SafetyPolicy(linkedHome);
        const auto report = run.run({i}, {linkedHome + "/work"}, c.requested);
        ASSERT_EQ(report.deleted.size(), 1u);
        EXPECT_EQ(report.deleted[0].mode, c.used);
        EXPECT_EQ(report.deleted[0].downgraded, c.downgraded);
        EXPECT_EQ(report.deleted[0].path, linkedHome + "/work/real/node_modules");
        // A lower bound, as the one file holds 10000 bytes and the way a folder is measured may
        // add to that.
        EXPECT_GE(report.deleted[0].bytes, 10000u);
        ASSERT_EQ(ops->calls.size(), 1u);
        EXPECT_EQ(ops->calls[0].operation, c.operation);
        EXPECT_EQ(ops->calls[0].realPath, home + "/work/real/node_modules");
    }
}

// At most three processes are named and the rest are counted: five users give three names "and 2
// more", while exactly three give no such ending.
TEST_F(CleanerTest, ProcessesUsingTheItemStopIt) {
    makeFolders(home + "/.cache/uv");
    const std::pair<std::vector<ProcessUse>, std::string> cases[] = {
        {{{1, "a"}}, "In use by a (pid 1)"},
        {{{1, "a"}, {2, "b"}, {3, "c"}}, "In use by a (pid 1), b (pid 2), c (pid 3)"},
        {{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}}, "In use by a (pid 1), b (pid 2), c (pid 3) and 2 more"},
    };
    for (const auto& [found, reason] : cases) {
        users = found;
        const auto report = cleaner().run({item(".cache/uv")}, {home + "/.cache/uv"}, DeleteMode::permanent);
        ASSERT_EQ(report.skipped.size(), 1u);
        EXPECT_EQ(report.skipped[0].reason, reason);
    }
    EXPECT_TRUE(ops->calls.empty());
}

// Both items fail, so the second entry in the report is the proof that the first failure did not
// end the run.
TEST_F(CleanerTest, AFailingOperationIsAnErrorEntryAndTheRunGoesOn) {
    makeFolders(home + "/.cache/uv");
    makeFolders(home + "/.npm/_npx");
    ops->failWith = "disk on fire";
    const auto report =
        cleaner().run({item(".cache/uv"), item(".npm/_npx")}, {home + "/.cache", home + "/.npm"}, DeleteMode::trash);
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].reason, "Error: disk on fire");
    EXPECT_EQ(report.skipped[1].title, "_npx");
}

// For simulators the freed bytes are the size of the devices folder before the tool minus its size
// afterwards. The three runs cover a folder that shrinks, one that grows and a tool that fails.
TEST_F(CleanerTest, SimulatorsRunTheToolUnderPermanentAndCountWhatShrank) {
    const std::string devices = home + "/Library/Developer/CoreSimulator/Devices";
    writeFile(devices + "/old/data", std::string(64 * 1024, 'x'));
    CleanupItem sims =
        item("Library/Developer/CoreSimulator/Devices", CleanupKind::regenerable, "simulators-unavailable");
    sims.action = CleanupAction::deleteUnavailableSimulators;

    // Removes the 65536 bytes written above while the tool runs, so at least that much must be
    // counted as freed.
    duringTool = [&] { std::filesystem::remove_all(devices + "/old"); };
    auto report = cleaner().run({sims}, {devices}, DeleteMode::permanent);
    ASSERT_EQ(report.deleted.size(), 1u);
    EXPECT_GE(report.deleted[0].bytes, 64u * 1024);
    EXPECT_EQ(report.deleted[0].mode, DeleteMode::permanent);

    // The folder is now larger after the tool than before it. The difference would be negative,
    // and the report must give 0 instead of a wrapped unsigned number.
    duringTool = [&] { writeFile(devices + "/new/data", std::string(64 * 1024, 'y')); };
    report = cleaner().run({sims}, {devices}, DeleteMode::permanent);
    ASSERT_EQ(report.deleted.size(), 1u);
    EXPECT_EQ(report.deleted[0].bytes, 0u);

    duringTool = nullptr;
    // A non-zero exit status turns the item into a skipped entry that carries the tool's own
    // output.
    toolOutcome = {1, "No devices"};
    report = cleaner().run({sims}, {devices}, DeleteMode::permanent);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, "simctl failed: No devices");
    EXPECT_EQ(toolRuns, 3);
    // The tool does all the deleting for this action; the devices folder is never handed to the
    // file operations.
    EXPECT_TRUE(ops->calls.empty());
}

TEST_F(CleanerTest, EmptyRunsCancellingAndProgress) {
    auto report = cleaner().run({}, {}, DeleteMode::trash);
    EXPECT_TRUE(report.deleted.empty());
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_FALSE(report.cancelled);
    // An empty run still reads the free space twice, once before and once after, which gives the
    // stub's first two values.
    EXPECT_EQ(report.freeBefore, 1000u);
    EXPECT_EQ(report.freeAfter, 1010u);
    EXPECT_EQ(vmScans, 0);

    makeFolders(home + "/.cache/uv");
    makeFolders(home + "/.npm/_npx");
    const std::vector<CleanupItem> items = {item(".cache/uv"), item(".npm/_npx")};
    const std::vector<std::filesystem::path> roots = {home + "/.cache", home + "/.npm"};
    std::vector<std::size_t> progress;
    // The cancel probe says yes the first time it is asked, before any item has started, so
    // neither progress nor an entry appears.
    report = cleaner().run(
        items, roots, DeleteMode::trash,
        [&](std::size_t position, const CleanupItem&) { progress.push_back(position); }, [] { return true; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(report.deleted.empty() && report.skipped.empty());

    int asked = 0;
    // The probe is asked before each item. It answers no at asked 0 and yes at asked 1, so the
    // first item is finished and the second is never announced.
    report = cleaner().run(
        items, roots, DeleteMode::trash,
        [&](std::size_t position, const CleanupItem&) { progress.push_back(position); }, [&] { return asked++ == 1; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(progress, std::vector<std::size_t>{0});
    ASSERT_EQ(report.deleted.size(), 1u);
    EXPECT_EQ(report.deleted[0].title, "uv");

    // Still holds the 0 from the cancelled run.
    progress.clear();
    report = cleaner().run(items, roots, DeleteMode::trash,
                           [&](std::size_t position, const CleanupItem&) { progress.push_back(position); });
    EXPECT_EQ(progress, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(report.deleted.size(), 2u);
    EXPECT_EQ(report.deleted[1].title, "_npx");
    // None of the runs so far held a machine item, so the scan was never needed.
    EXPECT_EQ(vmScans, 0);

    makeFolders(home + "/.colima");
    // No machine is running here, yet the item's id alone makes the run look once.
    cleaner().run({item(".colima", CleanupKind::personal, "colima-vm")}, {home + "/.colima"}, DeleteMode::trash);
    EXPECT_EQ(vmScans, 1);
}

// The caller's callbacks may fail; the run still returns its report, so what
// was already deleted is never lost, and a failing cancel probe stops the run.
TEST_F(CleanerTest, FailingCallbacksDoNotLoseTheReport) {
    makeFolders(home + "/.cache/uv");
    makeFolders(home + "/.npm/_npx");
    const std::vector<CleanupItem> items = {item(".cache/uv"), item(".npm/_npx")};
    const std::vector<std::filesystem::path> roots = {home + "/.cache", home + "/.npm"};
    struct Case {
        const char* name;
        bool progressThrows;
        bool cancelThrows;
        bool freeSpaceThrows;
        std::size_t deleted;
        bool cancelled;
    };
    const Case cases[] = {
        {"progress fails on the second item", true, false, false, 2, false},
        {"cancel probe fails on the second item", false, true, false, 1, true},
        {"free space cannot be read", false, false, true, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ops->calls.clear();
        Cleaner run = cleaner();
        // Replaces the fixture's counter, so the reading before the run and the one after it both
        // fail.
        if (c.freeSpaceThrows) run.freeSpace = []() -> std::uint64_t { throw std::runtime_error("no volume"); };
        int asked = 0;
        CleanupReport report;
        ASSERT_NO_THROW(report = run.run(
                            items, roots, DeleteMode::trash,
                            [&](std::size_t position, const CleanupItem&) {
                                if (c.progressThrows && position == 1) throw std::runtime_error("view gone");
                            },
                            [&] {
                                // The counter only moves in the case that throws. The first
                                // question gets false and the second throws, which leaves one item
                                // deleted and the run marked as cancelled.
                                if (c.cancelThrows && asked++ == 1) throw std::runtime_error("probe gone");
                                return false;
                            }));
        EXPECT_EQ(report.deleted.size(), c.deleted);
        EXPECT_EQ(ops->calls.size(), c.deleted);
        EXPECT_EQ(report.cancelled, c.cancelled);
        EXPECT_TRUE(report.skipped.empty());
        if (c.freeSpaceThrows) {
            // An unreadable free space is reported as 0 in both fields.
            EXPECT_EQ(report.freeBefore + report.freeAfter, 0u);
        }
    }
}

// A package manager writing into the cache from elsewhere: a real child with
// its working folder at "/" holds a file inside the cache open.
TEST_F(CleanerTest, ARealProcessHoldingAFileInTheCacheKeepsItWithTheDefaultChecker) {
    writeFile(home + "/.npm/_cacache/tmp/partial", "downloading");
    quorvel::testing::ChildProcess child(quorvel::testing::helperPath("hold_file_open"), {},
                                         {"HOLD_FILE=" + home + "/.npm/_cacache/tmp/partial", "HOLD_MODE=open"});
    // Blocks until the child reports, so the file is already open when the check looks for it.
    ASSERT_EQ(child.readLine(), "ready");
    Cleaner c = cleaner();
    // Puts the real checker back in place of the fixture's list, which is empty here and would let
    // the item through.
    c.processesUsing = [](const std::string& realPath) { return InUseChecker::processesUsing(realPath); };
    const auto report = c.run({item(".npm/_cacache")}, {home + "/.npm"}, DeleteMode::permanent);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_TRUE(report.skipped[0].reason.starts_with("In use by ")) << report.skipped[0].reason;
    // Only the opening words and the child's pid are compared, so the test does not depend on the
    // process name the system reports.
    EXPECT_NE(report.skipped[0].reason.find("(pid " + std::to_string(child.pid()) + ")"), std::string::npos)
        << report.skipped[0].reason;
    EXPECT_TRUE(ops->calls.empty());
}

}  // namespace
}  // namespace brenlix
