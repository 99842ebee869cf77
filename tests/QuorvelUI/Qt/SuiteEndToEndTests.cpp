/*
 * Runs three member processes on one suite folder and follows them through the lines they print.
 * The test waits until they see each other and one hosts, kills the host, and then ends a second
 * member with SIGTERM. This compares the two ways to leave: a killed member shows as stopped only
 * once its record is stale, while a terminated one writes a stopped record itself.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "QuorvelSuite/GlanceStore.h"
#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"

namespace quorvel::ui {
namespace {

using quorvel::testing::ChildProcess;
using quorvel::testing::helperPath;
using quorvel::testing::patience;

extern "C" char** environ;

// This environment with the home folders pointed into `home`.
std::vector<std::string> privateEnvironment(const std::filesystem::path& home) {
    // The old HOME and XDG_ entries are left out before the new ones are added, as a name that
    // appears twice could resolve to either value.
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0) continue;
        out.push_back(entry);
    }
    out.push_back("HOME=" + home.string());
    out.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    out.push_back("XDG_DATA_HOME=" + (home / "data").string());
    return out;
}

// One member process and what it last said.
struct Member {
    // The parameter `app` has been moved from when the process is built, so the arguments use
    // this->app; that relies on `app` being declared before `process`. The home lies beside the
    // suite folder, so root/Suite gives root/home, shared by the members of the test.
    Member(std::string app, const std::string& folder, std::string value)
            : app(std::move(app)),
              process(std::make_unique<ChildProcess>(
                  helperPath("suite_member"), std::vector<std::string>{this->app, folder, std::move(value)},
                  privateEnvironment(std::filesystem::path(folder).parent_path() / "home"))) {}
    // Reads the lines that are waiting and keeps the latest state of each kind. "host 1" sets the
    // flag and any other "host " line clears it. The hasOutput check comes first so that a silent
    // member doesn't hold up the others.
    void drain() {
        while (process && process->hasOutput()) {
            std::string line = process->readLine();
            if (line.empty()) return;
            if (line.rfind("host ", 0) == 0) host = line == "host 1";
            if (line.rfind("rows", 0) == 0) rows = line;
        }
    }
    std::string app;
    std::unique_ptr<ChildProcess> process;
    bool host = false;
    std::string rows;
};

// Drains the given members before each test of the condition, so `done` sees their newest lines.
// Members left out of the list keep their last state, which is why a killed host must not be
// passed.
template <class Predicate>
bool waitFor(std::vector<Member*> members, Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        for (Member* m : members) m->drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Counts by what the members last printed, so the number is as recent as the last drain.
int hosts(const std::vector<Member*>& members) {
    int n = 0;
    for (Member* m : members) n += m->host ? 1 : 0;
    return n;
}

TEST(SuiteEndToEnd, ThreeMembersOneHostAndHostingPassesOnWhenTheHostIsKilled) {
    quorvel::testing::TemporaryFolder root("quorvel-suite-e2e");
    const std::string folder = (root.path() / "Suite").string();
    Member brenlix("brenlix", folder, "11");
    Member kesmar("kesmar", folder, "22");
    Member pellin("pellin", folder, "33");
    std::vector<Member*> all{&brenlix, &kesmar, &pellin};

    // Each member lists the other two and not itself. The values 11, 22 and 33 given at the start
    // show that the numbers really passed from one process to another.
    ASSERT_TRUE(waitFor(all,
                        [&] {
                            return hosts(all) == 1 && brenlix.rows == "rows kesmar=22 pellin=33" &&
                                   kesmar.rows == "rows brenlix=11 pellin=33" &&
                                   pellin.rows == "rows brenlix=11 kesmar=22";
                        }))
        << brenlix.rows << " | " << kesmar.rows << " | " << pellin.rows << " | hosts " << hosts(all);

    // The wait above ended with exactly one host, so it must be pellin if it is neither of the
    // others.
    Member* host = brenlix.host ? &brenlix : kesmar.host ? &kesmar : &pellin;
    std::vector<Member*> rest;
    for (Member* m : all)
        if (m != host) rest.push_back(m);
    // SIGKILL leaves the member no chance to write a stopped record. The others can take over
    // hosting at once, but they show it as running until its record goes stale. wait() reports a
    // signal as 128 plus its number, here 137.
    host->process->killHard();
    EXPECT_EQ(host->process->wait(), 128 + SIGKILL);
    host->process.reset();

    ASSERT_TRUE(waitFor(rest, [&] { return hosts(rest) == 1; })) << "exactly one other member takes over";
    // Still one once the killed member's record has gone stale and it shows
    // as not running.
    ASSERT_TRUE(waitFor(rest, [&] { return rest[0]->rows.find(host->app + "=stopped") != std::string::npos; }))
        << rest[0]->rows;
    EXPECT_EQ(hosts(rest), 1);

    Member* leaving = rest[0];
    ::kill(leaving->process->pid(), SIGTERM);
    EXPECT_EQ(leaving->process->wait(), 0) << "a terminate request ends the member normally";
    const auto app = suite::fromRawValue<suite::SuiteApp>(leaving->app);
    // The record is read after wait() has returned, so the process can't change it any more.
    // Whether or not this member was the new host, its last record must not claim hosting.
    auto record = suite::GlanceStore(suite::SuiteFolder(folder)).read(*app);
    ASSERT_TRUE(record && record->record());
    EXPECT_EQ(record->record()->state, suite::GlanceState::stopped);
    EXPECT_FALSE(record->record()->hosting);

    Member* last = rest[1];
    ASSERT_TRUE(waitFor({last}, [&] { return last->rows.find(leaving->app + "=stopped") != std::string::npos; }))
        << last->rows;
}

}  // namespace
}  // namespace quorvel::ui
