/*
 * Lets tests decide when and how the app models' requests are answered. The monitor source, alert
 * poster and cleanup service queue each callback instead of calling it, so a test can look at the
 * state in between and then reply. Other fakes hand back what the test put in or record calls in
 * order. State that must be reachable after the fake has been given away sits behind a shared
 * pointer.
 */
#pragma once

// Test doubles for the app models' seams: a monitor source and a cleanup
// service whose answers the test delivers, an alert poster, a window opener,
// a window registry, in-memory user defaults and a capturing log sink.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/CleanupSession.h"
#include "Foundation/Executor.h"
#include "Foundation/Log.h"
#include "QuorvelBrenlix/Models/BrenlixWindows.h"
#include "QuorvelBrenlix/Models/CleanupService.h"
#include "QuorvelBrenlix/Models/MonitorSource.h"
#include "QuorvelBrenlix/Models/UserDefaults.h"
#include "QuorvelBrenlix/Models/WindowOpener.h"
#include "QuorvelBrenlix/Services/AlertPoster.h"

namespace brenlix::app::testing {

// Requests wait until the test answers them, oldest first.
class FakeMonitorSource final : public MonitorSource {
public:
    // Shared by the source and its control, and locked because requests and answers may come from
    // different threads. The executors are held as plain pointers, so each must live until its
    // request is answered.
    struct State {
        std::mutex mutex;
        std::deque<std::pair<quorvel::Executor*, std::function<void(MonitorSnapshot)>>> snapshots;
        std::deque<std::pair<quorvel::Executor*, std::function<void(SystemGlance)>>> glances;
        int snapshotRequests = 0;
        int glanceRequests = 0;
    };

    explicit FakeMonitorSource(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Only queues the request; done runs once the control answers and the executor gets to it.
    void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) override {
        std::lock_guard lock(state_->mutex);
        state_->snapshots.emplace_back(&deliverOn, std::move(done));
        ++state_->snapshotRequests;
    }
    void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) override {
        std::lock_guard lock(state_->mutex);
        state_->glances.emplace_back(&deliverOn, std::move(done));
        ++state_->glanceRequests;
    }

private:
    std::shared_ptr<State> state_;
};

// The test's handle on a FakeMonitorSource it gave away.
class MonitorSourceControl {
public:
    // Each source made here shares one state, so requests from several of them land in the same
    // queues.
    std::unique_ptr<MonitorSource> make() { return std::make_unique<FakeMonitorSource>(state_); }

    std::size_t pendingSnapshots() const {
        std::lock_guard lock(state_->mutex);
        return state_->snapshots.size();
    }
    std::size_t pendingGlances() const {
        std::lock_guard lock(state_->mutex);
        return state_->glances.size();
    }
    // The total since the start, which an answer does not reduce; pendingSnapshots() gives those
    // still waiting.
    int snapshotRequests() const {
        std::lock_guard lock(state_->mutex);
        return state_->snapshotRequests;
    }
    int glanceRequests() const {
        std::lock_guard lock(state_->mutex);
        return state_->glanceRequests;
    }
    // Answers the oldest snapshot request (posted on its executor).
    void answerSnapshot(MonitorSnapshot snapshot) {
        // The lock is released when take returns, before anything is posted. An executor that ran
        // the callback at once could thus ask for the next snapshot without locking the same mutex
        // twice.
        auto [executor, done] = take(state_->snapshots);
        // The lambda is mutable because the snapshot is moved out of it into the callback, so it
        // can run only once with its data.
        executor->post([done = std::move(done), snapshot = std::move(snapshot)]() mutable { done(std::move(snapshot)); });
    }
    // Same path as for snapshots, but from the glance queue, so the two kinds can be answered in
    // either order.
    void answerGlance(SystemGlance glance) {
        auto [executor, done] = take(state_->glances);
        executor->post([done = std::move(done), glance] { done(glance); });
    }

private:
    // Throws when nothing is waiting, so a test that answers a request the model did not make
    // fails with a clear message.
    template <class Q>
    typename Q::value_type take(Q& queue) {
        std::lock_guard lock(state_->mutex);
        if (queue.empty()) throw std::logic_error("no request waiting");
        auto front = std::move(queue.front());
        queue.pop_front();
        return front;
    }
    // Lets the counts be read even after the model has destroyed its source.
    std::shared_ptr<FakeMonitorSource::State> state_ = std::make_shared<FakeMonitorSource::State>();
};

// Records each alert; the test answers them one at a time.
class FakeAlertPoster final : public AlertPoster {
public:
    // Keeps the alert and its callback in separate lists: posted stays complete, while waiting
    // shrinks with each answer.
    void post(const Alert& alert, std::function<void(bool)> done) override {
        posted.push_back(alert);
        waiting.push_back(std::move(done));
    }
    // Answers the oldest waiting post.
    void answer(bool delivered) {
        // Needs at least one waiting post. The callback leaves the queue before it runs, so it may
        // post another alert, which then joins the end.
        auto done = std::move(waiting.front());
        waiting.pop_front();
        done(delivered);
    }
    std::vector<Alert> posted;
    std::deque<std::function<void(bool)>> waiting;
};

// All three kinds of call go into one list, so a test can check their order, such as whether the
// app was activated before or after a window opened.
class FakeWindowOpener final : public WindowOpener {
public:
    void openWindow(const std::string& identifier) override { events.push_back("open " + identifier); }
    void activateApp() override { events.push_back("activate"); }
    void setDarkAppearance(bool dark) override { events.push_back(dark ? "appearance dark" : "appearance light"); }
    std::vector<std::string> events;
};

// The test fills the list by hand; opening a window through FakeWindowOpener does not add to it.
class FakeWindowRegistry final : public WindowRegistry {
public:
    std::vector<WindowState> windows() const override { return list; }
    std::vector<WindowState> list;
};

// One domain in memory; every write is counted.
class MemoryUserDefaults final : public UserDefaults {
public:
    // Returns a copy made under the lock, so the caller can use it while other threads write.
    std::optional<nlohmann::json> value(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    // Logged even when the value is the same as before, which lets a test catch needless writes.
    void setValue(const std::string& key, nlohmann::json value) override {
        std::lock_guard lock(mutex_);
        values_[key] = std::move(value);
        writes_.push_back(key);
    }
    // Logged as well when the key was not there, so "-key" shows the call and not that something
    // was removed.
    void removeValue(const std::string& key) override {
        std::lock_guard lock(mutex_);
        values_.erase(key);
        writes_.push_back("-" + key);
    }
    // Keys written, in order ("-key" for a removal).
    std::vector<std::string> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    // Forgets the log only; the stored values stay. Useful after setup, to see just what the next
    // step writes.
    void clearWrites() {
        std::lock_guard lock(mutex_);
        writes_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json> values_;
    std::vector<std::string> writes_;
};

// Installs itself as the process's log sink for its lifetime.
class CapturingLogSink final : public quorvel::LogSink {
public:
    struct Line {
        quorvel::LogLevel level;
        std::string subsystem;
        std::string category;
        std::string message;
    };
    // Both the logger and the caller get the sink, so the lines stay readable after another sink
    // is installed.
    static std::shared_ptr<CapturingLogSink> install() {
        auto sink = std::make_shared<CapturingLogSink>();
        quorvel::setLogSink(sink);
        return sink;
    }
    ~CapturingLogSink() override = default;
    // The views are copied into strings because the text behind them need only last for this call.
    void write(quorvel::LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::string(subsystem), std::string(category), std::string(message)});
    }
    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Takes no lock itself: lines() locks and returns a copy. Locking here as well would lock the
    // same non-recursive mutex twice.
    std::vector<std::string> messages(std::string_view category) const {
        std::vector<std::string> out;
        for (const Line& line : lines())
            if (line.category == category) out.push_back(line.message);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// Puts the standard-error sink back when the test ends.
struct LogSinkScope {
    // The initialiser installs the sink, so declaring the scope is enough; it must come before the
    // code whose log lines matter.
    std::shared_ptr<CapturingLogSink> sink = CapturingLogSink::install();
    // Scopes do not nest: the end of an inner one also takes the outer one's sink out of use.
    ~LogSinkScope() { quorvel::setLogSink(nullptr); }
};

// A cleanup service whose answers the test gives. Approvals come from a real
// session over `home`, so they are genuine.
class FakeCleanupService final : public CleanupService {
public:
    // Everything one clean request carried. The test can call progress and isCancelled itself to
    // play a run that is under way, then finish it through done.
    struct Clean {
        std::vector<std::string> ids;
        CleanupApproval approval;
        DeleteMode mode;
        quorvel::Executor* deliverOn;
        Progress progress;
        CancelProbe isCancelled;
        std::function<void(CleanupReport)> done;
    };
    // Has no lock, unlike the monitor state, so requests and answers belong on one thread. The
    // test takes entries from the queues itself and chooses whether to run a callback directly or
    // post it on the stored executor.
    struct State {
        std::deque<std::pair<quorvel::Executor*, std::function<void(MeasureResult)>>> measures;
        std::deque<std::tuple<quorvel::Executor*, CancelProbe, std::function<void(std::vector<FolderUsage>)>>> homes;
        std::deque<std::tuple<quorvel::Executor*, CancelProbe, std::function<void(std::vector<CleanupItem>)>>> scans;
        std::deque<Clean> cleans;
        std::vector<std::vector<std::string>> approved;
        std::optional<bool> fullDiskAccess;
    };

    FakeCleanupService(std::shared_ptr<State> state, const std::filesystem::path& home)
        : state_(std::move(state)), session_(home, std::make_shared<NoFileOperations>()) {}

    void measure(quorvel::Executor& deliverOn, std::function<void(MeasureResult)> done) override {
        state_->measures.emplace_back(&deliverOn, std::move(done));
    }
    void homeUsage(quorvel::Executor& deliverOn, CancelProbe isCancelled,
                   std::function<void(std::vector<FolderUsage>)> done) override {
        state_->homes.emplace_back(&deliverOn, std::move(isCancelled), std::move(done));
    }
    void scanPersonal(quorvel::Executor& deliverOn, CancelProbe isCancelled,
                      std::function<void(std::vector<CleanupItem>)> done) override {
        state_->scans.emplace_back(&deliverOn, std::move(isCancelled), std::move(done));
    }
    // The ids are logged as a copy before they are moved into the session. The method can be const
    // because the log sits behind the pointer.
    CleanupApproval approve(std::vector<std::string> ids) const override {
        state_->approved.push_back(ids);
        return session_.approve(std::move(ids));
    }
    // Deletes nothing and does not check the approval against the ids; both are kept so that the
    // test can compare them.
    void clean(std::vector<std::string> ids, CleanupApproval approval, DeleteMode mode, quorvel::Executor& deliverOn,
               Progress progress, CancelProbe isCancelled, std::function<void(CleanupReport)> done) override {
        state_->cleans.push_back(
            {std::move(ids), std::move(approval), mode, &deliverOn, std::move(progress), std::move(isCancelled), std::move(done)});
    }
    std::optional<bool> fullDiskAccess() const override { return state_->fullDiskAccess; }

private:
    // Both operations throw, so a deletion that reached the session would end in an error instead
    // of touching files under home.
    struct NoFileOperations final : FileOperations {
        void moveToTrash(const DeletionTarget&) override { throw FileOperationError("not in tests"); }
        void removePermanently(const DeletionTarget&) override { throw FileOperationError("not in tests"); }
    };
    std::shared_ptr<State> state_;
    CleanupSession session_;
};

}  // namespace brenlix::app::testing
