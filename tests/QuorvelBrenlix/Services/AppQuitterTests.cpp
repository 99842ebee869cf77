/*
 * Runs AppQuitter against real child processes, with the list of running apps and the window
 * closer replaced by fakes. A lookup turns a group of pids and a desktop entry path into a
 * QuitTarget, which carries the pid and the identity read for it; quit() then takes that target
 * and answers with an outcome. The tests therefore list the child first, look it up, and only then
 * quit or alter the target. The last tests cover the readers of the proc folder, mostly against a
 * made-up folder tree.
 */
#include "QuorvelBrenlix/Services/AppQuitter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "QuorvelBrenlix/Services/Linux/ProcRunningApps.h"
#include "QuorvelBrenlix/Support/QuitFixtures.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

using brenlix::app::testing::ListedApps;
using quorvel::testing::ChildProcess;
using quorvel::testing::helperPath;

const std::string entry = "/usr/share/applications/org.example.Editor.desktop";

// Answers with the same window count whatever the pid, and records each pid it was asked about.
// With the count left at 0 the quitter goes on to its signal; a count above 0 stops it at the
// windows.
class FakeWindows final : public WindowCloser {
public:
    int windows = 0;
    std::vector<std::int32_t> asked;
    int closeWindowsOf(std::int32_t pid) override {
        asked.push_back(pid);
        return windows;
    }
};

// A fixture app, started and waited for.
class Target {
public:
    // Consumes the "ready" line here, so the next readLine() in a test returns what the app
    // printed after it, such as "terminated".
    Target() : child_(helperPath("quit_target"), {}) { EXPECT_EQ(child_.readLine(), "ready"); }
    pid_t pid() const { return child_.pid(); }
    ChildProcess& child() { return child_; }
    // True when the process still runs and took no signal: it answers a
    // ping (a pending SIGTERM would be handled before the read returns).
    bool untouched() { return testing::answersUntouched(child_); }

private:
    ChildProcess child_;
};

// A group without a bundle path gets the id "cmd:editor". The id has to be taken before bundlePath
// is moved into the group, since the parameter no longer holds its path afterwards.
AppGroup groupOf(std::optional<std::string> bundlePath, std::vector<std::int32_t> pids) {
    AppGroup group;
    group.id = bundlePath.value_or("cmd:editor");
    group.name = "Editor";
    group.bundlePath = std::move(bundlePath);
    group.pids = std::move(pids);
    return group;
}

TEST(AppQuitterTest, AnAppWithoutWindowsGetsSigtermAfterItsChecks) {
    Target app;
    ListedApps apps;
    apps.apps = {{app.pid(), entry}};
    FakeWindows windows;
    AppQuitter quitter(apps, &windows);

    const auto target = quitter.runningApplication(groupOf(entry, {app.pid()}));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, app.pid());
    EXPECT_TRUE(quitter.canQuit(*target));
    EXPECT_EQ(quitter.quit(*target), AppQuitter::Outcome::terminateSent);
    // The closer was asked although the outcome is a signal: its answer of 0 windows is what lets
    // the quitter go on to SIGTERM.
    EXPECT_EQ(windows.asked, (std::vector<std::int32_t>{app.pid()}));
    EXPECT_EQ(app.child().readLine(), "terminated");
    EXPECT_EQ(app.child().wait(), 0);
}

TEST(AppQuitterTest, AnAppWithWindowsIsAskedToCloseThemAndNotSignalled) {
    Target app;
    ListedApps apps;
    apps.apps = {{app.pid(), entry}};
    FakeWindows windows;
    windows.windows = 2;
    AppQuitter quitter(apps, &windows);
    const auto target = quitter.runningApplication(groupOf(entry, {app.pid()}));
    ASSERT_TRUE(target);
    EXPECT_EQ(quitter.quit(*target), AppQuitter::Outcome::windowsAsked);
    // The outcome alone would not show a signal sent as well, so the child itself is asked.
    EXPECT_TRUE(app.untouched());
}

TEST(AppQuitterTest, AChangedProcessIsNeverSignalled) {
    Target app;
    ListedApps apps;
    apps.apps = {{app.pid(), entry}};
    // No window closer is given, so only the identity check stands between quit() and the signal.
    AppQuitter quitter(apps, nullptr);
    const auto found = quitter.runningApplication(groupOf(entry, {app.pid()}));
    ASSERT_TRUE(found);

    // Every copy keeps the right pid and path and differs from the found target in one identity
    // field. A comparison that left out that field would let the signal through, and untouched()
    // would notice.
    QuitTarget otherStart = *found;
    otherStart.identity.startTicks += 1;  // the pid now names a later process
    QuitTarget otherUser = *found;
    otherUser.identity.uid += 1;
    QuitTarget otherEffectiveUser = *found;
    otherEffectiveUser.identity.effectiveUid += 1;
    for (const QuitTarget& target : {otherStart, otherUser, otherEffectiveUser}) {
        EXPECT_EQ(quitter.quit(target), AppQuitter::Outcome::notSameProcess);
        EXPECT_TRUE(app.untouched());
    }
}

TEST(AppQuitterTest, AnEndedProcessIsReportedGone) {
    ListedApps apps;
    AppQuitter quitter(apps, nullptr);
    std::optional<QuitTarget> target;
    {
        Target app;
        apps.apps = {{app.pid(), entry}};
        target = quitter.runningApplication(groupOf(entry, {app.pid()}));
        ASSERT_TRUE(target);
        app.child().killHard();
        // A child ended by a signal is reported as 128 plus its number, here 128 + 9 = 137.
        // Waiting here also makes sure the process has ended before quit() is tried on it.
        EXPECT_EQ(app.child().wait(), 128 + SIGKILL);
    }
    // The fake list still names the pid at this point, so the outcome comes from looking at the
    // process and not from a changed list.
    EXPECT_EQ(quitter.quit(*target), AppQuitter::Outcome::notSameProcess);
    apps.apps.clear();
    // The group still holds the old pid, but a pid in the group is not enough: the app has to be
    // in the running list too.
    EXPECT_FALSE(quitter.runningApplication(groupOf(entry, {target->pid})));
}

TEST(AppQuitterTest, ThisProgramAndPidOneAreRefused) {
    ListedApps apps;
    apps.apps = {{::getpid(), entry}, {1, "/usr/share/applications/init.desktop"}};
    FakeWindows windows;
    AppQuitter quitter(apps, &windows);
    const auto self = quitter.runningApplication(groupOf(entry, {::getpid()}));
    // The lookup does find this very process. The refusal belongs to canQuit() and quit(), so a
    // caller can't rely on a found target being one that may be quit.
    ASSERT_TRUE(self);
    EXPECT_FALSE(quitter.canQuit(*self));
    EXPECT_EQ(quitter.quit(*self), AppQuitter::Outcome::refused);

    QuitTarget init{1, "/usr/share/applications/init.desktop", {}};
    // Uses the real identity of pid 1 where it can be read, so that the refusal is not just a
    // mismatch of identities. If it can't be read the identity stays empty, and the answer
    // expected is still refused and not notSameProcess.
    if (auto identity = linuxproc::readProcessIdentity("/proc", 1)) init.identity = *identity;
    EXPECT_FALSE(quitter.canQuit(init));
    EXPECT_EQ(quitter.quit(init), AppQuitter::Outcome::refused);
    // Both refusals came before the window closer was asked, so a refused app does not lose its
    // windows either.
    EXPECT_TRUE(windows.asked.empty());
}

TEST(AppQuitterTest, TheRunningAppWhosePidIsInTheGroupIsPreferred) {
    Target first;
    Target second;
    ListedApps apps;
    apps.apps = {{first.pid(), entry}, {second.pid(), entry}};
    AppQuitter quitter(apps, nullptr);
    // The group holds the second one: it wins though the first is listed first.
    auto target = quitter.runningApplication(groupOf(entry, {second.pid()}));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, second.pid());
    // Neither in the group: the first listed.
    target = quitter.runningApplication(groupOf(entry, {}));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, first.pid());
}

TEST(AppQuitterTest, PathsAreComparedStandardised) {
    Target app;
    ListedApps apps;
    // The same pid is listed a second time without a path. That entry must neither disturb the
    // path matches below nor match a group that has no path itself.
    apps.apps = {{app.pid(), entry}, {app.pid(), std::nullopt}};
    AppQuitter quitter(apps, nullptr);
    // The spellings differ by a trailing slash, a "." step and a ".." step, and each reduces to
    // the same path. The groups hold no pids, so only the path can produce the match.
    for (const std::string& path :
         {entry, entry + "/", std::string("/usr/share/./applications/org.example.Editor.desktop"),
          std::string("/usr/share/icons/../applications/org.example.Editor.desktop")}) {
        const auto target = quitter.runningApplication(groupOf(path, {}));
        ASSERT_TRUE(target) << path;
        EXPECT_EQ(target->pid, app.pid());
    }
    // Both the group and the second listed app lack a path, and the pid agrees as well, yet two
    // missing paths don't count as equal.
    EXPECT_FALSE(quitter.runningApplication(groupOf(std::nullopt, {app.pid()})));  // a command group
    EXPECT_FALSE(quitter.runningApplication(groupOf("/usr/share/applications/org.example.Other.desktop", {})));
    // Standardising does not fold case: "/USR" and "/usr" are different folders.
    EXPECT_FALSE(quitter.runningApplication(groupOf("/USR/share/applications/org.example.Editor.desktop", {})));
}

TEST(ProcessIdentityTest, ReadsStartTimeAndUidsPastAnOddName) {
    quorvel::testing::TemporaryFolder proc;
    // A name with spaces and parentheses: fields are counted after the last ")".
    std::string stat = "42 (a) b) (c) S 1 42 42 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 1 0 987654 1000 100";
    // Counting the state "S" as field 3, the start time 987654 is field 22. Splitting at the first
    // ")" would take "b)" and "(c)" for fields and shift the count by two.
    quorvel::testing::writeFile(proc.path() / "42" / "stat", stat + "\n");
    // The real uid 1000 and the effective uid 1001 differ, so reading the wrong column of the Uid
    // line would show.
    quorvel::testing::writeFile(
        proc.path() / "42" / "status",
        "Name:\ta) b\nUmask:\t0022\nState:\tS\nUid:\t1000\t1001\t1000\t1000\nGid:\t1\t1\t1\t1\n");
    const auto identity = linuxproc::readProcessIdentity(proc.path().string(), 42);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->startTicks, 987654u);
    EXPECT_EQ(identity->uid, 1000u);
    EXPECT_EQ(identity->effectiveUid, 1001u);
    // Pid 43 has no folder here, and 0 is not the pid of a process; both give no identity instead
    // of one filled with zeros.
    EXPECT_FALSE(linuxproc::readProcessIdentity(proc.path().string(), 43));
    EXPECT_FALSE(linuxproc::readProcessIdentity(proc.path().string(), 0));

    const auto self = linuxproc::readProcessIdentity("/proc", ::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->uid, ::getuid());
    EXPECT_EQ(self->effectiveUid, ::geteuid());
}

TEST(ProcRunningAppsTest, ListsTheProcessesWithAnIdentityInPidOrder) {
    quorvel::testing::TemporaryFolder proc;
    // Created out of order and mixed with names that are no pid: "self", "0" and "42x". The last
    // must be rejected as a whole, not read as 42. Pid order is numeric, so 7 comes before 100,
    // where sorting the names as text would put "100" first.
    for (const char* name : {"100", "7", "12", "self", "0", "42x"})
        quorvel::testing::writeFile(proc.path() / name / "stat", "");
    ProcRunningApps apps(
        [](std::int32_t pid) -> std::optional<std::string> {
            if (pid == 12) return std::nullopt;  // a plain command
            return "/usr/share/applications/app" + std::to_string(pid) + ".desktop";
        },
        proc.path().string());
    EXPECT_EQ(apps.list(), (std::vector<RunningApp>{{7, "/usr/share/applications/app7.desktop"},
                                                    {100, "/usr/share/applications/app100.desktop"}}));
    // A proc folder that can't be read gives an empty list, even though this resolver would accept
    // every pid.
    EXPECT_TRUE(
        ProcRunningApps([](std::int32_t) { return std::optional<std::string>("x"); }, proc / "missing").list().empty());
}

}  // namespace
}  // namespace brenlix::app
