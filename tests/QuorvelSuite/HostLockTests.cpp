/*
 * Exercises HostLock against real files, real flock calls and real helper processes, so mutual
 * exclusion is observed through the kernel. A typical case starts a lock with a Signal as its
 * callback, uses a Child or a second open file as the competitor, and reads the outcome from
 * isHeld(), check() and isLockedElsewhere(). Waiting is made visible through /proc/locks, which
 * lets a case act only after the lock thread is really blocked. The fixture gives each case its
 * own folder and collects log lines in a LogCapture while the case runs.
 */
#include "QuorvelSuite/HostLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "QuorvelSuite/SuiteTestSupport.h"
#include "Support/ManualExecutor.h"

namespace {

namespace fs = std::filesystem;
using quorvel::suite::HostLock;
using quorvel::suite::HostLockHooks;
using quorvel::suite::testing::HelperProcess;
using quorvel::suite::testing::patience;
using quorvel::suite::testing::TemporaryFolder;

// Set once from any thread, awaited with a bound.
class Signal {
public:
    void set() {
        {
            // The inner scope ends before the notify, so a woken waiter does not run straight into
            // a mutex that is still held.
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        // The predicate lets a set() that came before the wait count and filters out spurious
        // wakeups. Nothing is consumed, so a later wait() returns at once; false means the count
        // was still zero when patience ran out.
        return changed_.wait_for(lock, patience, [this] { return count_ > 0; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // A count instead of a flag, so tests can tell "called once" from "called twice" as well as
    // "never called".
    int count_ = 0;
};

// The callback may outlive a test's stack frame only in a broken lock; a
// shared signal keeps even that case from touching freed memory.
std::function<void()> setting(const std::shared_ptr<Signal>& signal) {
    return [signal] { signal->set(); };
}

// Whether some other open file holds an exclusive flock on the path.
bool isLockedElsewhere(const std::string& path) {
    // There is no O_CREAT, so the probe cannot bring the lock file into being; a missing file, or
    // a symbolic link in its place, reads as not locked.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // A flock belongs to the open file description, not to the process, so this fresh open
    // conflicts even with a HostLock living in the same process. LOCK_NB turns the conflict into
    // EWOULDBLOCK instead of a wait, and errno is read before close() can change it. A lock the
    // probe does get ends with the close.
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

void touch(const std::string& path) {
    // The temporary stream is closed at the end of the statement, so the file exists with its
    // single byte when the function returns. An existing file is truncated but stays the same
    // inode; tests that need a new inode unlink first.
    std::ofstream(path).put('\0');
}

// Polls with a generous bound until `done` holds; whether it did.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The condition is tested before the deadline in each round, so one that already holds returns
    // without sleeping.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether process `pid` waits in flock for the file now at `path`: the
// kernel lists each blocked request in /proc/locks as "-> FLOCK ... pid
// major:minor:inode".
bool isBlockedOn(const std::string& path, pid_t pid) {
    struct stat status {};
    // The path is looked up anew on each call. After a file has been replaced, this finds the new
    // inode, and a process still waiting on the old one no longer matches.
    if (::stat(path.c_str(), &status) != 0) return false;
    // The delimiters keep one number from matching inside another: pid 41 becomes " 41 ", which is
    // not found in " 412 ", and inode 77 becomes ":77 ", which is not found in ":177 ".
    const std::string owner = " " + std::to_string(pid) + " ";
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(owner) != std::string::npos &&
            line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

// Waits until the lock thread of this process is blocked on the held lock
// of `path`, so that "not held yet" means something.
bool waitUntilBlocked(const std::string& path, pid_t pid = ::getpid()) {
    return eventually([&] { return isBlockedOn(path, pid); });
}

// One suite member as far as the host lock goes (helpers/host_lock_child).
class Child : public HelperProcess {
public:
    // The first argument picks the role. "hold" takes a path, reports "held" once it has the lock,
    // and answers "release" and "check". "turn" takes a marker and a path, reports "holding", and
    // on "go" answers "done" and exits.
    explicit Child(std::vector<std::string> args) : HelperProcess("host_lock_child", std::move(args)) {}
};

// Log lines can arrive from a lock's own thread while the test reads them, so both sides take the
// mutex and lines() hands out a copy.
class LogCapture : public quorvel::LogSink {
public:
    void write(quorvel::LogLevel, std::string_view, std::string_view category, std::string_view message) override {
        std::lock_guard lock(mutex_);
        // The views are copied into an owned string because they need not outlive the call.
        // Category and message are joined as "suite.lock: cannot open ...", the form that later
        // expectations compare against.
        lines_.push_back(std::string(category) + ": " + std::string(message));
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class HostLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = std::make_shared<LogCapture>();
        quorvel::setLogSink(capture);
    }
    // Withdraws the capture that SetUp installed. Locks are locals of the test bodies and are gone
    // by now, so what they log while being destroyed is still captured.
    void TearDown() override { quorvel::setLogSink(nullptr); }

    TemporaryFolder folder;
    std::shared_ptr<LogCapture> capture;
};

// A fixed path order matters as soon as a set has several files: two members that lock the same
// files in opposite orders could each hold one and wait forever for the other.
TEST_F(HostLockTest, PathsAreNormalisedDeduplicatedAndSortedByPath) {
    fs::create_directories(folder.path() / "a");
    fs::create_directories(folder.path() / "b");
    fs::create_directory_symlink(folder.path() / "a", folder.path() / "link-to-a");
    const std::string a = folder / "a/host.lock";
    const std::string b = folder / "b/host.lock";
    struct Case {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"reverse order", {b, a}, {a, b}},
        {"dot component", {folder / "a/./host.lock", a}, {a}},
        {"dot-dot component", {folder / "b/../a/host.lock", a}, {a}},
        {"folder reached through a link", {folder / "link-to-a/host.lock", a}, {a}},
        {"exact duplicates", {b, b, a, b}, {a, b}},
    };
    for (const Case& c : cases) {
        // The lock is never started and no host.lock exists in either folder, so the constructor
        // must do the normalising, resolving the linked folder even though the file itself is
        // absent.
        HostLock lock(c.given);
        EXPECT_EQ(lock.urls(), c.expected) << c.name;
    }
}

// An empty set does not count as trivially held: isHeld() stays false and the callback is not
// called.
TEST_F(HostLockTest, WithoutFilesStartDoesNothing) {
    auto acquired = std::make_shared<Signal>();
    HostLock lock(std::vector<std::string>{});
    lock.start(setting(acquired));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_EQ(acquired->count(), 0);
}

TEST_F(HostLockTest, TakesAFreeLockCreatingTheFileOwnerOnly) {
    const std::string path = folder / "host.lock";
    auto acquired = std::make_shared<Signal>();
    HostLock lock(path);
    lock.start(setting(acquired));
    ASSERT_TRUE(acquired->wait());
    EXPECT_TRUE(lock.isHeld());
    EXPECT_TRUE(isLockedElsewhere(path));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // Only the owner may read or write the file, and the size of zero shows that taking the lock
    // writes nothing into it.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
}

// A second open of the same inode conflicts with the first even within one process, so locking
// both names naively would block the thread on itself for good. The linked folder can be merged by
// path, but the hard link gives two distinct normalised paths and has to be recognised by file
// identity.
TEST_F(HostLockTest, TwoSpellingsOfOneFileNeverWaitOnTheirOwnLock) {
    fs::create_directories(folder.path() / "a");
    fs::create_directories(folder.path() / "c");
    fs::create_directory_symlink(folder.path() / "a", folder.path() / "link-to-a");
    // The file must exist before link() can give it a second name.
    touch(folder / "a/host.lock");
    // A hard link is a second name the paths cannot reveal.
    ASSERT_EQ(::link((folder / "a/host.lock").c_str(), (folder / "c/host.lock").c_str()), 0);
    struct Case {
        const char* name;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"linked folder", {folder / "a/host.lock", folder / "link-to-a/host.lock"}},
        {"hard link", {folder / "a/host.lock", folder / "c/host.lock"}},
    };
    for (const Case& c : cases) {
        auto acquired = std::make_shared<Signal>();
        HostLock lock(c.paths);
        lock.start(setting(acquired));
        ASSERT_TRUE(acquired->wait()) << c.name;
        EXPECT_TRUE(lock.isHeld()) << c.name;
        EXPECT_TRUE(lock.check()) << c.name;
        EXPECT_TRUE(isLockedElsewhere(folder / "a/host.lock")) << c.name;
        lock.release();
        // All the names lead to one inode, so probing a single name is enough to show that no
        // descriptor still holds the lock.
        EXPECT_FALSE(isLockedElsewhere(folder / "a/host.lock")) << c.name;
    }
}

TEST_F(HostLockTest, HoldsEveryFileOfTheSet) {
    fs::create_directories(folder.path() / "one");
    fs::create_directories(folder.path() / "two");
    auto acquired = std::make_shared<Signal>();
    // The paths are given in reverse order, and the callback must wait until both files are
    // locked, since both are probed right after it fires.
    HostLock lock({folder / "two/host.lock", folder / "one/host.lock"});
    lock.start(setting(acquired));
    ASSERT_TRUE(acquired->wait());
    EXPECT_TRUE(isLockedElsewhere(folder / "one/host.lock"));
    EXPECT_TRUE(isLockedElsewhere(folder / "two/host.lock"));
    lock.release();
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(isLockedElsewhere(folder / "one/host.lock"));
    EXPECT_FALSE(isLockedElsewhere(folder / "two/host.lock"));
}

// No release() is called here: leaving the scope has to be enough, and the lock must be gone by
// the time the destructor returns, because the probe follows at once.
TEST_F(HostLockTest, DroppingTheLastOwnerReleases) {
    const std::string path = folder / "host.lock";
    {
        auto acquired = std::make_shared<Signal>();
        HostLock lock(path);
        lock.start(setting(acquired));
        ASSERT_TRUE(acquired->wait());
        ASSERT_TRUE(isLockedElsewhere(path));
    }
    EXPECT_FALSE(isLockedElsewhere(path));
}

TEST_F(HostLockTest, WaitsForAnotherProcessAndTakesOverWhenItLetsGo) {
    const std::string path = folder / "host.lock";
    Child holder({"hold", path});
    // The helper must report "held" before the local lock starts, otherwise the local one could
    // win the file and there would be nothing to wait for.
    ASSERT_EQ(holder.readLine(), "held");

    auto acquired = std::make_shared<Signal>();
    HostLock lock(path);
    lock.start(setting(acquired));
    ASSERT_TRUE(waitUntilBlocked(path));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_EQ(acquired->count(), 0);

    holder.send("release");
    ASSERT_EQ(holder.readLine(), "released");
    ASSERT_TRUE(acquired->wait());
    EXPECT_TRUE(lock.isHeld());
    EXPECT_EQ(acquired->count(), 1);
}

TEST_F(HostLockTest, TakesOverFromAHolderKilledHard) {
    const std::string path = folder / "host.lock";
    Child holder({"hold", path});
    ASSERT_EQ(holder.readLine(), "held");

    auto acquired = std::make_shared<Signal>();
    HostLock lock(path);
    lock.start(setting(acquired));
    ASSERT_TRUE(waitUntilBlocked(path));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_EQ(acquired->count(), 0);

    // The helper gets no chance to unlock. The kernel closes a dead process's descriptors, which
    // drops its flock and wakes the waiter.
    holder.killHard();
    // Death by signal is reported the way shells do it, as 128 plus the signal number: 128 + 9 =
    // 137 here.
    EXPECT_EQ(holder.wait(), 128 + SIGKILL);
    ASSERT_TRUE(acquired->wait());
    EXPECT_TRUE(lock.isHeld());
}

// The helper keeps the file locked, so the lock thread stays blocked and can be counted while it
// waits.
TEST_F(HostLockTest, ASecondStartStartsNoSecondThread) {
    const std::string path = folder / "host.lock";
    Child holder({"hold", path});
    ASSERT_EQ(holder.readLine(), "held");

    auto first = std::make_shared<Signal>();
    auto second = std::make_shared<Signal>();
    HostLock lock(path);
    lock.start(setting(first));
    lock.start(setting(second));
    ASSERT_TRUE(waitUntilBlocked(path));

    // While it waits, exactly one thread of this process carries the name.
    std::vector<std::string> names;
    // Linux lists one directory per thread here, each with the thread's name in its comm file.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // The name has 15 characters, the longest a Linux thread name can be. A longer one could
        // not appear in comm in full, and this comparison would then find no thread.
        if (name == "QuorvelHostLock") names.push_back(name);
    }
    EXPECT_EQ(names.size(), 1u);

    holder.killHard();
    holder.wait();
    ASSERT_TRUE(first->wait());
    // The callback of the second start() is dropped, not queued behind the first.
    EXPECT_EQ(second->count(), 0);
}

// Released before the thread could even open the file, and released while
// it is blocked in flock: either way it gives up what it gets and never
// calls back.
TEST_F(HostLockTest, ReleaseBeforeAcquiringGivesUpWhatItGets) {
    for (const bool whileBlocked : {false, true}) {
        const std::string path = folder / "host.lock";
        Child holder({"hold", path});
        ASSERT_EQ(holder.readLine(), "held") << whileBlocked;

        auto acquired = std::make_shared<Signal>();
        HostLock lock(path);
        lock.start(setting(acquired));
        if (whileBlocked) {
            ASSERT_TRUE(waitUntilBlocked(path));
        }
        // Not followed by the end of the lock's scope: the object lives on until the iteration
        // ends, so the file becoming free below is the work of release() and not of the
        // destructor.
        lock.release();
        holder.killHard();
        holder.wait();

        // Another member gets the lock, so the released one let go of it.
        auto other = std::make_shared<Signal>();
        // A second HostLock in the same process is a real competitor, because it locks through its
        // own open file. It could not acquire while the released one still kept the flock.
        HostLock next(path);
        next.start(setting(other));
        ASSERT_TRUE(other->wait()) << whileBlocked;
        EXPECT_FALSE(lock.isHeld()) << whileBlocked;
        EXPECT_EQ(acquired->count(), 0) << whileBlocked;
    }
}

// The file is swapped only once the waiting thread holds the old one open
// and is blocked on its lock, so the swap always falls in that window.
TEST_F(HostLockTest, AFileReplacedWhileWaitingIsLockedAfresh) {
    const std::string path = folder / "host.lock";
    Child holder({"hold", path});
    ASSERT_EQ(holder.readLine(), "held");

    auto opened = std::make_shared<Signal>();
    HostLockHooks hooks;
    // Runs each time the lock opens the file, so the count tells how many different opens it took
    // to settle on one.
    hooks.opened = [opened](const std::string&) { opened->set(); };
    auto acquired = std::make_shared<Signal>();
    HostLock lock(std::vector<std::string>{path}, HostLock::defaultRetryInterval, hooks);
    lock.start(setting(acquired));
    ASSERT_TRUE(opened->wait());
    // This has to come before the unlink, because isBlockedOn() looks up the inode through the
    // path and would find the new file afterwards.
    ASSERT_TRUE(waitUntilBlocked(path));
    // The old inode lives on while the helper and the waiting thread have it open, so touch()
    // necessarily creates a different one. When the helper dies, the thread is granted a lock on a
    // file that no longer has a name, and it must notice this and open the path again.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    touch(path);
    holder.killHard();
    holder.wait();

    ASSERT_TRUE(acquired->wait());
    EXPECT_TRUE(lock.isHeld());
    // The lock is on the file the other members will open now.
    EXPECT_TRUE(isLockedElsewhere(path));
    EXPECT_TRUE(lock.check());
    // One open for the original file and one for its replacement.
    EXPECT_EQ(opened->count(), 2) << "the new file is opened once more";
}

// flock follows the inode, not the name. Once the path leads elsewhere, the old holder and a new
// member can both have a lock, and check() is how the old holder finds out.
TEST_F(HostLockTest, AHolderWhoseFileWasDeletedOrReplacedReleasesOnCheck) {
    struct Case {
        const char* name;
        void (*change)(const std::string& path, const TemporaryFolder& folder);
    };
    const std::vector<Case> cases = {
        {"deleted", [](const std::string& path, const TemporaryFolder&) { ::unlink(path.c_str()); }},
        {"replaced by a new file",
         [](const std::string& path, const TemporaryFolder&) {
             ::unlink(path.c_str());
             touch(path);
         }},
        {"renamed over",
         [](const std::string& path, const TemporaryFolder& folder) {
             // rename() swaps the file in one step, so unlike in the other cases there is no
             // moment at which the path is missing.
             touch(folder / "other");
             ::rename((folder / "other").c_str(), path.c_str());
         }},
    };
    for (const Case& c : cases) {
        // Each round starts without a file, because the previous one left its replacement behind.
        const std::string path = folder / "host.lock";
        ::unlink(path.c_str());
        auto acquired = std::make_shared<Signal>();
        HostLock lock(path);
        lock.start(setting(acquired));
        ASSERT_TRUE(acquired->wait()) << c.name;
        ASSERT_TRUE(lock.check()) << c.name;

        c.change(path, folder);
        // Another member now locks the file in place of the old one.
        Child rival({"hold", path});
        ASSERT_EQ(rival.readLine(), "held") << c.name;

        // check() does more than report: finding the file changed makes it give the lock up, which
        // is why isHeld() is false straight after.
        EXPECT_FALSE(lock.check()) << c.name;
        EXPECT_FALSE(lock.isHeld()) << c.name;
    }
    bool logged = false;
    for (const std::string& line : capture->lines()) {
        if (line.find("was deleted or replaced") != std::string::npos) logged = true;
    }
    EXPECT_TRUE(logged);
}

TEST_F(HostLockTest, ALinkInPlaceOfTheFileIsNeverOpenedAndLoggedOnce) {
    const std::string path = folder / "host.lock";
    const std::string target = folder / "elsewhere";
    fs::create_symlink(target, path);

    // Shared and atomic because the hook counts on the lock's thread while the test polls from its
    // own.
    auto retries = std::make_shared<std::atomic<int>>(0);
    HostLockHooks hooks;
    hooks.retrying = [retries](const std::string&) { ++*retries; };
    auto acquired = std::make_shared<Signal>();
    // The short interval lets twenty retries pass in a fraction of a second instead of waiting for
    // the default interval each time.
    HostLock lock(std::vector<std::string>{path}, std::chrono::milliseconds(1), hooks);
    lock.start(setting(acquired));
    auto aboutThisFile = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : capture->lines()) {
            if (line.find(path) != std::string::npos) lines.push_back(line);
        }
        return lines;
    };
    // Many retries pass; the failure stays logged once.
    ASSERT_TRUE(eventually([&] { return *retries >= 20; }));
    const std::vector<std::string> lines = aboutThisFile();
    ASSERT_EQ(lines.size(), 1u);
    // ELOOP is what open() reports when O_NOFOLLOW meets a symbolic link as the last path
    // component.
    EXPECT_EQ(lines[0],
              "suite.lock: cannot open " + path + ": errno " + std::to_string(ELOOP) + "; retrying every 5 s");
    EXPECT_FALSE(lock.isHeld());
    // The link points at a name that does not exist, so an open that followed it while creating
    // the file would leave "elsewhere" behind. symlink_status() looks at that name itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));

    // Still retrying: once the link is gone the lock is taken.
    fs::remove(path);
    ASSERT_TRUE(acquired->wait());
    EXPECT_TRUE(lock.isHeld());
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path)));
}

// The lock creates its file but not the folder around it, so a missing parent counts as a
// temporary failure.
TEST_F(HostLockTest, AMissingFolderIsRetriedUntilItExists) {
    const std::string path = folder / "later/host.lock";
    auto retried = std::make_shared<Signal>();
    HostLockHooks hooks;
    hooks.retrying = [retried](const std::string&) { retried->set(); };
    auto acquired = std::make_shared<Signal>();
    HostLock lock(std::vector<std::string>{path}, std::chrono::milliseconds(1), hooks);
    lock.start(setting(acquired));
    // Waiting for the hook proves that at least one attempt failed before the folder appears.
    ASSERT_TRUE(retried->wait());
    EXPECT_FALSE(lock.isHeld());
    fs::create_directories(folder.path() / "later");
    ASSERT_TRUE(acquired->wait());
    EXPECT_TRUE(isLockedElsewhere(path));
}

// Several processes want the lock at once: each holds it in turn, never two
// together. Each holder keeps the lock until every other contender is seen
// waiting in flock for it (or has answered, which only a broken lock allows:
// "holding", or "overlap" when it found the holder's marker).
TEST_F(HostLockTest, ContendingProcessesHoldItOneAtATime) {
    const std::string path = folder / "host.lock";
    const std::string marker = folder / "holder";
    std::vector<std::unique_ptr<Child>> children;
    // Six contenders start together and nothing fixes who wins, so each round takes whichever
    // child speaks first. Five others are checked in the first round, four in the next, and none
    // in the last.
    for (int i = 0; i < 6; ++i)
        children.push_back(std::make_unique<Child>(std::vector<std::string>{"turn", marker, path}));
    std::vector<Child*> waiting;
    for (auto& child : children) waiting.push_back(child.get());
    while (!waiting.empty()) {
        auto holder = waiting.end();
        ASSERT_TRUE(eventually([&] {
            holder = std::find_if(waiting.begin(), waiting.end(), [](Child* c) { return c->hasOutput(); });
            return holder != waiting.end();
        }));
        // The pointer is copied out first, because erase() invalidates the iterator.
        Child* current = *holder;
        waiting.erase(holder);
        ASSERT_EQ(current->readLine(), "holding");
        for (Child* other : waiting) {
            ASSERT_TRUE(eventually([&] { return other->hasOutput() || isBlockedOn(path, other->pid()); }));
            // The streamed readLine() is evaluated only when the expectation fails, so it does not
            // wait for output from a child that is properly blocked.
            EXPECT_FALSE(other->hasOutput()) << "a second process got the lock: " << other->readLine();
        }
        current->send("go");
        EXPECT_EQ(current->readLine(), "done");
        EXPECT_EQ(current->wait(), 0);
    }
    // The marker exists only while a child has its turn, so after the last one nothing may be
    // left.
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(HostLockTest, AProcessWaitingBehindAKilledHolderTakesOver) {
    const std::string path = folder / "host.lock";
    Child first({"hold", path});
    ASSERT_EQ(first.readLine(), "held");
    Child second({"hold", path});
    Child third({"hold", path});
    // Both must be queued in the kernel before the holder dies, or a late starter would not be
    // tested as a waiter.
    ASSERT_TRUE(waitUntilBlocked(path, second.pid()));
    ASSERT_TRUE(waitUntilBlocked(path, third.pid()));
    EXPECT_FALSE(second.hasOutput());
    EXPECT_FALSE(third.hasOutput());

    first.killHard();
    EXPECT_EQ(first.wait(), 128 + SIGKILL);

    // Exactly one of the two waiting members takes it; the other one only
    // after that one is killed too.
    Child* winner = nullptr;
    Child* waiting = nullptr;
    auto deadline = std::chrono::steady_clock::now() + patience;
    // The test does not assume which waiter the kernel wakes first, so both are polled and the
    // roles assigned from whichever answers.
    while (winner == nullptr && std::chrono::steady_clock::now() < deadline) {
        if (second.hasOutput()) {
            winner = &second;
            waiting = &third;
        } else if (third.hasOutput()) {
            winner = &third;
            waiting = &second;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->readLine(), "held");
    EXPECT_TRUE(isLockedElsewhere(path));
    winner->send("check");
    // This "held" answers "check", so the winner still regards the lock as its own while the other
    // stays silent.
    EXPECT_EQ(winner->readLine(), "held");
    EXPECT_FALSE(waiting->hasOutput());

    winner->killHard();
    winner->wait();
    EXPECT_EQ(waiting->readLine(), "held");
}

// The callback is posted on the executor the caller gives and runs there,
// not on the lock thread; released first, it never runs.
TEST_F(HostLockTest, TheCallbackIsPostedOnTheGivenExecutor) {
    for (const bool releaseFirst : {false, true}) {
        const std::string path = folder / (releaseFirst ? "released.lock" : "host.lock");
        // Declared before the lock, as are the variables the callback captures by reference, so
        // all of them are still alive when the lock is destroyed.
        quorvel::testing::ManualExecutor executor;
        int calls = 0;
        std::thread::id ranOn;
        HostLock lock(path);
        lock.start(executor, [&] {
            ++calls;
            ranOn = std::this_thread::get_id();
        });
        // A pending task means the file is already locked: isHeld() turns true before the callback
        // has run.
        ASSERT_TRUE(eventually([&] { return executor.pending() == 1; })) << releaseFirst;
        EXPECT_TRUE(lock.isHeld()) << releaseFirst;
        EXPECT_EQ(calls, 0) << releaseFirst;
        if (releaseFirst) lock.release();
        // The queued task runs in both rounds and is counted as 1. After a release it finds that
        // the lock was given up and skips the caller's callback.
        EXPECT_EQ(executor.runAll(), 1) << releaseFirst;
        EXPECT_EQ(calls, releaseFirst ? 0 : 1) << releaseFirst;
        if (!releaseFirst) {
            EXPECT_EQ(ranOn, std::this_thread::get_id());
        }
    }
}

// A lock dropped with its callback still queued: the callback never runs
// and nothing it captured is touched.
TEST_F(HostLockTest, ALockDroppedBeforeItsCallbackRunsNeverCallsBack) {
    // Lives outside the inner scope so that the queued task outlasts the lock it came from.
    quorvel::testing::ManualExecutor executor;
    auto acquired = std::make_shared<Signal>();
    {
        HostLock lock(folder / "host.lock");
        lock.start(executor, setting(acquired));
        ASSERT_TRUE(eventually([&] { return executor.pending() == 1; }));
    }
    // The queued task must not keep the lock alive: the file is free although the task has not run
    // yet.
    EXPECT_FALSE(isLockedElsewhere(folder / "host.lock"));
    executor.runAll();
    EXPECT_EQ(acquired->count(), 0);
}

}  // namespace
