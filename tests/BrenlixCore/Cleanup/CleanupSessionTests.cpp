/*
 * Drives CleanupSession through measuring, approving and cleaning, with a recording
 * file-operations object in place of real deletion. Most tests share a fixture whose temporary
 * home holds two regenerable items and whose session has already measured them, because a clean
 * acts just on items the session has offered. Two threading tests park a home listing inside its
 * cancel probe and act while it is under way. The last session test swaps in a fake process list,
 * volume and clock, and pumps a manual executor until each callback has landed.
 */
#include "BrenlixCore/Cleanup/CleanupSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "BrenlixCore/Cleanup/FixtureTree.h"
#include "BrenlixCore/Cleanup/HomeFolder.h"
#include "BrenlixCore/Cleanup/RecordingFileOperations.h"
#include "BrenlixCore/Monitor/FakeProcessReader.h"
#include "Support/ChildProcess.h"
#include "Support/ManualClock.h"
#include "Support/ManualExecutor.h"

namespace brenlix {
namespace {

using cleanuptest::makeFolders;
using cleanuptest::makeLink;
using cleanuptest::RecordingFileOperations;
using cleanuptest::TempFolder;
using cleanuptest::writeFile;

// Members go in reverse order of declaration, so the session is destroyed first, while the
// recorder and the temporary folder still exist. home is built from temp and must stay below it.
class SessionTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::string home = temp / "home";
    std::shared_ptr<RecordingFileOperations> ops = std::make_shared<RecordingFileOperations>();
    std::unique_ptr<CleanupSession> session;

    // Measuring here is what makes npm-cacache and uv-cache known to the session. If the ASSERT
    // fails, gtest doesn't run the test body.
    void SetUp() override {
        writeFile(home + "/.npm/_cacache/blob", std::string(8192, 'a'));
        writeFile(home + "/.cache/uv/wheel", std::string(4096, 'b'));
        session = std::make_unique<CleanupSession>(home, ops);
        ASSERT_EQ(session->measure().get().regenerable.size(), 2u);
    }

    // Blocks until the report is ready, so a test can look at ops->calls right after it.
    CleanupReport clean(const std::vector<std::string>& ids, const CleanupApproval& approval,
                        DeleteMode mode = DeleteMode::permanent) {
        return session->clean(ids, approval, mode).get();
    }
};

// Tells a refused clean from one that ran and skipped its items: refusal carries the text, and
// both lists stay empty.
void expectRefused(const CleanupReport& report, const std::string& text) {
    EXPECT_EQ(report.refusal, text);
    EXPECT_TRUE(report.deleted.empty());
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.freeBefore, report.freeAfter);
}

TEST_F(SessionTest, AnApprovalWorksOnceForExactlyItsIds) {
    const std::vector<std::string> ids = {"npm-cacache", "uv-cache"};
    const auto approval = session->approve(ids);
    EXPECT_EQ(approval.ids(), ids);
    // Approvals from one session share its token, even one for no ids, while the nonce differs
    // between two approvals of the same ids.
    EXPECT_EQ(approval.session(), session->approve({}).session());
    EXPECT_NE(approval.nonce(), session->approve(ids).nonce());

    const auto report = clean(ids, approval);
    EXPECT_FALSE(report.refusal);
    EXPECT_EQ(report.deleted.size(), 2u);
    EXPECT_EQ(ops->calls.size(), 2u);

    // Ids and approval are the same as before, so only the earlier use can cause this refusal. The
    // call count staying at 2 shows that no file operation was tried.
    expectRefused(clean(ids, approval), "The approval was already used.");
    EXPECT_EQ(ops->calls.size(), 2u);
}

// Order counts as well as content, and a mismatch still uses the approval up: the second clean
// passes the ids exactly as approved and is refused all the same. A shorter list is a mismatch
// too, so approval for two items doesn't cover one of them alone.
TEST_F(SessionTest, ReorderedIdsSpendTheApproval) {
    const auto approval = session->approve({"npm-cacache", "uv-cache"});
    expectRefused(clean({"uv-cache", "npm-cacache"}, approval), "The items differ from the ones approved.");
    expectRefused(clean({"npm-cacache", "uv-cache"}, approval), "The approval was already used.");
    const auto fewer = session->approve({"npm-cacache", "uv-cache"});
    expectRefused(clean({"npm-cacache"}, fewer), "The items differ from the ones approved.");
    EXPECT_TRUE(ops->calls.empty());
}

TEST_F(SessionTest, AnotherSessionsApprovalIsRefusedWithoutSpendingIt) {
    // Both sessions have measured the same home and know npm-cacache, so the origin of the
    // approval is all that differs.
    CleanupSession other(home, ops);
    ASSERT_EQ(other.measure().get().regenerable.size(), 2u);
    const auto foreign = other.approve({"npm-cacache"});
    expectRefused(clean({"npm-cacache"}, foreign), "The approval came from another cleanup session.");
    EXPECT_TRUE(ops->calls.empty());
    const auto report = other.clean({"npm-cacache"}, foreign, DeleteMode::permanent).get();
    EXPECT_FALSE(report.refusal);
    EXPECT_EQ(report.deleted.size(), 1u);
}

TEST_F(SessionTest, IdsNeverOfferedAreSkippedEntriesAndDeletedItemsAreForgotten) {
    // approve() takes ids the session never offered; they are sorted out item by item during the
    // clean, and the known one between them is still deleted.
    const std::vector<std::string> ids = {"node_modules:" + home + "/x/node_modules", "npm-cacache", "made-up"};
    auto report = clean(ids, session->approve(ids));
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].title, ids[0]);
    // The path is the part of the id after "node_modules:", while the title stays the whole id.
    EXPECT_EQ(report.skipped[0].path, home + "/x/node_modules");
    EXPECT_EQ(report.skipped[0].reason, CleanupSession::notOfferedReason);
    EXPECT_EQ(report.skipped[1].title, "made-up");
    ASSERT_EQ(report.deleted.size(), 1u);
    EXPECT_EQ(ops->calls.size(), 1u);

    // npm-cacache was deleted, so it is no longer known; uv-cache fails
    // and, skipped, stays known.
    ops->failWith = "cannot";
    report = clean({"npm-cacache", "uv-cache"}, session->approve({"npm-cacache", "uv-cache"}));
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].reason, CleanupSession::notOfferedReason);
    EXPECT_EQ(report.skipped[1].reason, "Error: cannot");
    // Needs a new approval, since the failed clean spent the last one.
    report = clean({"uv-cache"}, session->approve({"uv-cache"}));
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, "Error: cannot");  // still known after its skip
}

TEST_F(SessionTest, MeasureHomeUsageAndScanOrder) {
    const auto measured = session->measure().get();
    EXPECT_EQ(measured.regenerable[0].id, "npm-cacache");
    EXPECT_EQ(measured.regenerable[1].id, "uv-cache");
    EXPECT_GT(measured.totalBytes, 0u);
    EXPECT_EQ(measured.regenerableBytes(), *measured.regenerable[0].size + *measured.regenerable[1].size);
    EXPECT_GE(*measured.regenerable[0].size, 8192u);

    // The expected order is by size: Library 64 KiB, .npm 8 KiB, .cache 4 KiB. The larger
    // additions, 128 KiB in .Trash, 256 KiB in a plain file and 512 KiB behind a link, would come
    // first if they were listed, so their absence shows that each is left out.
    writeFile(home + "/Library/big", std::string(64 * 1024, 'c'));
    writeFile(home + "/.Trash/old", std::string(128 * 1024, 'd'));
    writeFile(home + "/plain-file", std::string(256 * 1024, 'e'));
    makeFolders(temp / "elsewhere");
    writeFile(temp / "elsewhere/huge", std::string(512 * 1024, 'f'));
    makeLink(temp / "elsewhere", home + "/linked");
    const auto usage = session->homeUsage().get();
    std::vector<std::string> names;
    for (const auto& folder : usage) names.push_back(folder.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Library", ".npm", ".cache"}));
    EXPECT_EQ(usage[0].url, std::filesystem::path(home) / "Library");
    EXPECT_EQ(usage[0].unreadable, 0);

    // A project takes its title from the folder holding node_modules, and the 256 KiB one precedes
    // the 4 KiB one. An empty .colima is enough to list Colima VM, after both.
    writeFile(home + "/big/node_modules/f", std::string(256 * 1024, 'g'));
    writeFile(home + "/small/node_modules/f", std::string(4096, 'h'));
    makeFolders(home + "/.colima");
    const auto items = session->scanPersonal().get();
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"big", "small", "Colima VM"}));
}

TEST(SessionHome, AHomeThatIsTheRootOrTooShortOffersNothingAndRefusesEveryClean) {
    for (const char* home : {"/", "/tmp"}) {
        SCOPED_TRACE(home);
        auto ops = std::make_shared<RecordingFileOperations>();
        CleanupSession session(home, ops);
        const MeasureResult measured = session.measure().get();
        EXPECT_TRUE(measured.regenerable.empty());
        EXPECT_EQ(measured.refusal, std::string(HomeFolder::unusableText));
        EXPECT_TRUE(session.homeUsage().get().empty());
        EXPECT_TRUE(session.scanPersonal().get().empty());
        // The approval is unused, from this session and for the same ids, so none of the other
        // refusals applies and the home itself must be the cause.
        const auto report = session.clean({"npm-cacache"}, session.approve({"npm-cacache"}), DeleteMode::trash).get();
        ASSERT_TRUE(report.refusal);
        EXPECT_FALSE(report.refusal->empty());
        EXPECT_TRUE(report.deleted.empty() && report.skipped.empty());
        EXPECT_TRUE(ops->calls.empty());
    }
}

// A cancel probe that holds the walk at its first call until released, so a
// test can act while a home listing is under way.
class FirstProbeHolds {
public:
    // The lambda captures this, so the object must outlive the run it is given to. exchange lets
    // one call alone take the branch, even with several threads probing; a second set_value on
    // entered_ would throw. Returning false means the run is never asked to cancel.
    CleanupSession::CancelProbe cancelProbe() {
        return [this] {
            if (first_.exchange(false)) {
                entered_.set_value();
                released_.wait();
            }
            return false;
        };
    }
    // Can be called once, as a promise hands out its future a single time. Blocks for good if the
    // walk never consults the probe.
    void waitUntilHeld() { entered_.get_future().wait(); }
    void release() { release_.set_value(); }

private:
    std::promise<void> entered_;
    std::promise<void> release_;
    // Initialised from release_, so it has to be declared after it.
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<bool> first_{true};
};

// The home-folder sizes are independent of the other operations: a long
// home-usage run must not hold back a measure, a scan or a clean.
TEST_F(SessionTest, AHomeUsageRunDoesNotHoldBackTheOtherOperations) {
    // Enough entries that the walk consults its cancel probe.
    for (int i = 0; i < 2100; ++i) writeFile(home + "/many/f" + std::to_string(i), "");
    FirstProbeHolds probe;
    auto usage = session->homeUsage(probe.cancelProbe());
    probe.waitUntilHeld();

    // The listing is still parked here, so these two can finish only if they don't wait for it.
    auto measured = session->measure();
    auto scanned = session->scanPersonal();
    // Only a failure waits for this long: a held-back measure never finishes.
    const bool ran = measured.wait_for(std::chrono::seconds(60)) == std::future_status::ready &&
                     scanned.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Comes before the gets below: a measure stuck behind the listing would otherwise block
    // measured.get() with nothing left to release it.
    probe.release();
    EXPECT_TRUE(ran);
    EXPECT_EQ(measured.get().regenerable.size(), 2u);
    EXPECT_TRUE(scanned.get().empty());
    // Waiting for the listing also keeps probe alive for as long as the walk may call it.
    const auto folders = usage.get();
    ASSERT_FALSE(folders.empty());
}

TEST_F(SessionTest, DestroyingTheSessionWaitsForAHomeListing) {
    for (int folder = 0; folder < 10; ++folder)
        for (int i = 0; i < 2100; ++i) writeFile(home + "/f" + std::to_string(folder) + "/e" + std::to_string(i), "");
    FirstProbeHolds probe;
    auto usage = session->homeUsage(probe.cancelProbe());
    probe.waitUntilHeld();
    // The destructor waits for the listing, and the listing waits for release(), so destroying the
    // session on this thread would deadlock.
    std::thread destroyer([&] { session.reset(); });
    probe.release();
    destroyer.join();
    // Nothing of the listing may outlive the session that started it.
    EXPECT_EQ(usage.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // A listing dropped without a result would show up here as a broken promise.
    EXPECT_NO_THROW(usage.get());
}

// Only a session can make an approval.
static_assert(!std::is_default_constructible_v<CleanupApproval>);
// The trait judges access from outside the class, so a constructor that isn't public counts as
// absent.
static_assert(!std::is_constructible_v<CleanupApproval, CleanupApproval::Token, CleanupApproval::Token,
                                       std::vector<std::string>>);

// Runs what the session posted until `arrived` holds (polled, with a
// generous deadline).
bool deliverUntil(quorvel::testing::ManualExecutor& executor, const std::function<bool()>& arrived) {
    const auto deadline = std::chrono::steady_clock::now() + quorvel::testing::patience;
    while (std::chrono::steady_clock::now() < deadline) {
        // Callbacks run on the calling thread, which is why the tests can compare thread ids
        // inside them.
        executor.runAll();
        if (arrived()) return true;
        std::this_thread::yield();
    }
    return false;
}

// Wholly driven by fakes: the process list, the volume and the clock come
// from the test, and every result (progress included) arrives on the
// test's own executor, on the test's thread.
TEST(SessionSeams, FakesDriveItAndResultsArriveOnTheCallersExecutor) {
    TempFolder temp;
    const std::string home = temp / "home";
    writeFile(home + "/.cache/uv/wheel", std::string(4096, 'b'));
    writeFile(home + "/.colima/default/disk", std::string(4096, 'c'));
    brenlix::testing::FakeProcessReader reader;
    reader.table[42] = {.info = brenlix::testing::FakeProcessReader::named("limactl")};  // Colima is running
    quorvel::testing::ManualClock clock;
    int volumeReads = 0;
    CleanupSources sources;
    sources.processReader = &reader;
    sources.dataVolume = [&] {
        ++volumeReads;
        // The figures are free bytes, then total bytes: 5000 of 9000.
        return std::optional<DiskSpace::Volume>(DiskSpace::Volume{5000, 9000});
    };
    sources.clock = &clock;
    auto ops = std::make_shared<RecordingFileOperations>();
    // Declared after reader, clock and volumeReads, which it reaches by pointer or reference, so
    // it is destroyed before them.
    CleanupSession session(home, ops, sources);
    quorvel::testing::ManualExecutor ui;
    const auto testThread = std::this_thread::get_id();

    std::optional<MeasureResult> measured;
    session.measure(ui, [&](MeasureResult result) { measured = std::move(result); });
    ASSERT_TRUE(deliverUntil(ui, [&] { return measured.has_value(); }));
    EXPECT_EQ(measured->freeBytes, 5000u);
    EXPECT_EQ(measured->totalBytes, 9000u);
    ASSERT_EQ(measured->regenerable.size(), 1u);
    EXPECT_EQ(measured->regenerable[0].id, "uv-cache");

    std::optional<std::vector<CleanupItem>> personal;
    session.scanPersonal(ui, [&](std::vector<CleanupItem> items) { personal = std::move(items); });
    ASSERT_TRUE(deliverUntil(ui, [&] { return personal.has_value(); }));
    ASSERT_EQ(personal->size(), 1u);
    // A running Colima doesn't hide the item: it is listed with a reason, and the clean below
    // skips it with the same text.
    EXPECT_EQ((*personal)[0].blockedReason, "Colima VM is running \u2014 quit it first");

    std::optional<std::vector<FolderUsage>> usage;
    session.homeUsage(ui, [&](std::vector<FolderUsage> folders) { usage = std::move(folders); });
    ASSERT_TRUE(deliverUntil(ui, [&] { return usage.has_value(); }));
    EXPECT_EQ(usage->size(), 2u);

    // Moves the clock off its starting time. It then stands still during the clean, so both time
    // stamps must equal the new reading.
    clock.advance(std::chrono::hours(1));
    const std::vector<std::string> ids = {"uv-cache", "colima-vm"};
    std::vector<std::string> events;
    std::optional<CleanupReport> report;
    // Both callbacks write to events without a lock, as they run on this thread inside
    // deliverUntil.
    session.clean(
        ids, session.approve(ids), DeleteMode::permanent, ui,
        [&](CleanupReport done) {
            EXPECT_EQ(std::this_thread::get_id(), testThread);
            events.push_back("report");
            report = std::move(done);
        },
        [&](std::size_t position, const CleanupItem& item) {
            EXPECT_EQ(std::this_thread::get_id(), testThread);
            events.push_back(std::to_string(position) + " " + item.id);
        });
    ASSERT_TRUE(deliverUntil(ui, [&] { return report.has_value(); }));
    // Positions count from 0 in the order of the ids, the blocked item is announced too, and the
    // report comes last.
    EXPECT_EQ(events, (std::vector<std::string>{"0 uv-cache", "1 colima-vm", "report"}));
    EXPECT_EQ(report->startedAt, clock.wallNow());
    EXPECT_EQ(report->finishedAt, clock.wallNow());
    EXPECT_EQ(report->freeBefore, 5000u);
    ASSERT_EQ(report->deleted.size(), 1u);
    EXPECT_EQ(report->deleted[0].title, "uv cache");
    ASSERT_EQ(report->skipped.size(), 1u);
    EXPECT_EQ(report->skipped[0].reason, "Colima VM is running \u2014 quit it first");
    // One call for two ids: the blocked item never reaches the file operations.
    ASSERT_EQ(ops->calls.size(), 1u);
    EXPECT_EQ(ops->calls[0].operation, "remove");
    EXPECT_GE(volumeReads, 3);
}

TEST(SecureRandom, TokensDiffer) {
    EXPECT_NE(secureRandomToken(), secureRandomToken());
}

}  // namespace
}  // namespace brenlix
