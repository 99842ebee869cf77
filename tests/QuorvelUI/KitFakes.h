/*
 * Replaces the desktop services a SuiteParticipant uses with in-memory doubles and bundles them in
 * Rig. desktop() hands them out as references, pointers and factories into the rig, so a Rig must
 * outlive what make() returns. The doubles record what they are asked to do and have switches for
 * the test to flip; items and locks share their state with the test, which can read it after they
 * are gone. Nothing moves by itself: tests change state, then call advance() or run the executor.
 * Records and settings go through real files.
 */
#pragma once

// Fakes of the desktop for the suite kit's core tests, in virtual time.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "QuorvelSuite/GlanceStore.h"
#include "QuorvelUI/SuiteParticipant.h"
#include "Support/ManualClock.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/TemporaryFolder.h"

namespace quorvel::ui::testing {

using namespace quorvel::suite;
using quorvel::testing::ManualClock;
using quorvel::testing::ManualExecutor;
using quorvel::testing::ManualScheduler;
using quorvel::testing::TemporaryFolder;

class CapturingLog final : public LogSink {
public:
    void write(LogLevel, std::string_view subsystem, std::string_view category, std::string_view message) override {
        std::lock_guard lock(mutex);
        lines.push_back(std::string(subsystem) + "/" + std::string(category) + ": " + std::string(message));
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return lines;
    }
    // Counts lines, not occurrences within a line. all() does the locking; holding the mutex here
    // as well would deadlock, as std::mutex is not recursive.
    int count(std::string_view part) {
        int n = 0;
        for (const auto& line : all())
            if (line.find(part) != std::string::npos) ++n;
        return n;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Installs a capturing log sink for the scope.
class ScopedLog {
public:
    ScopedLog() : sink(std::make_shared<CapturingLog>()) { setLogSink(sink); }
    // Clears the sink and does not bring back an earlier one, so use one scope at a time.
    ~ScopedLog() { setLogSink(nullptr); }
    std::shared_ptr<CapturingLog> sink;
};

// Runs its callback when destroyed, which is how the fakes learn that a listener is gone. The
// callbacks capture the fake that made them, so a registration must be destroyed before that fake.
class FakeRegistration final : public Registration {
public:
    explicit FakeRegistration(std::function<void()> onDrop) : onDrop_(std::move(onDrop)) {}
    ~FakeRegistration() override {
        if (onDrop_) onDrop_();
    }

private:
    std::function<void()> onDrop_;
};

class FakeWatcher final : public FolderWatcher {
public:
    std::unique_ptr<Registration> watch(const std::string& folder, std::function<void()> onChange) override {
        if (refused.count(folder)) return nullptr;
        const int id = ++lastId;
        live[id] = {folder, std::move(onChange)};
        ++watchCalls[folder];
        return std::make_unique<FakeRegistration>([this, id] { live.erase(id); });
    }
    // An entry changed in `folder`.
    void fire(const std::string& folder) {
        // Callbacks may add or drop watches, so the loop runs over a copy, which also keeps a
        // callback alive while it drops its own registration. The count(id) test skips a watch
        // dropped by an earlier callback; one added meanwhile waits for the next fire.
        auto copy = live;
        for (auto& [id, entry] : copy)
            if (entry.first == folder && live.count(id)) entry.second();
    }
    int liveFor(const std::string& folder) const {
        int n = 0;
        for (auto& [id, entry] : live)
            if (entry.first == folder) ++n;
        return n;
    }
    std::set<std::string> refused;
    std::map<int, std::pair<std::string, std::function<void()>>> live;
    std::map<std::string, int> watchCalls;
    int lastId = 0;
};

// Shared by the fake item and the list of made items, so a test can change visibility under a live
// item and read the state once the item is destroyed.
struct ItemState {
    bool visible = true;
    bool withdrawn = false;
    int updates = 0;
    MenuBarValues lastValues;
    GlanceLevel lastWorst = GlanceLevel::ok;
};

class FakeStatusItem final : public SuiteStatusItem {
public:
    explicit FakeStatusItem(std::shared_ptr<ItemState> state) : state_(std::move(state)) {}
    bool isVisible() const override { return state_->visible && !state_->withdrawn; }
    void update(const MenuBarValues& values, GlanceLevel worst) override {
        ++state_->updates;
        state_->lastValues = values;
        state_->lastWorst = worst;
    }
    void withdraw() override { state_->withdrawn = true; }

private:
    std::shared_ptr<ItemState> state_;
};

// Makes fake items and keeps what happened to each.
struct FakeStatusItems {
    bool visible = true;
    std::optional<double> position;
    std::vector<std::shared_ptr<ItemState>> made;
    // Both callables capture this object, so it must stay in place and outlive them. position is
    // read at each call, while visible is copied when an item is made; to change an existing item,
    // use its ItemState.
    SuiteStatusItemFactory factory() {
        return SuiteStatusItemFactory{[this] { return position; },
                                      [this](SuiteHost&) -> std::unique_ptr<SuiteStatusItem> {
                                          auto state = std::make_shared<ItemState>();
                                          state->visible = visible;
                                          made.push_back(state);
                                          return std::make_unique<FakeStatusItem>(state);
                                      }};
    }
    ItemState* latest() const { return made.empty() ? nullptr : made.back().get(); }
};

// A host lock the test acquires by hand.
class FakeLockState {
public:
    bool held = false;
    bool released = false;
    bool replaced = false;  // check() finds the file replaced
    std::function<void()> onAcquire;
    std::vector<std::string> files;
    // held is set before the callback, which may ask isHeld() right away. Before start() there is
    // no callback to run. released is not cleared, so isHeld() stays false for a lock once it was
    // released.
    void acquire() {
        held = true;
        if (onAcquire) onAcquire();
    }
};

class FakeHostLock final : public HostLockHandle {
public:
    explicit FakeHostLock(std::shared_ptr<FakeLockState> state) : state_(std::move(state)) {}
    void start(std::function<void()> onAcquire) override { state_->onAcquire = std::move(onAcquire); }
    bool isHeld() const override { return state_->held && !state_->released; }
    void release() override {
        state_->released = true;
        state_->held = false;
    }
    // A replaced file costs the lock: the state turns to released and the answer is false.
    bool check() override {
        if (state_->replaced) release();
        return isHeld();
    }

private:
    std::shared_ptr<FakeLockState> state_;
};

struct FakeLocks {
    std::vector<std::shared_ptr<FakeLockState>> made;
    HostLockFactory factory() {
        return [this](std::vector<std::string> files) -> std::unique_ptr<HostLockHandle> {
            auto state = std::make_shared<FakeLockState>();
            state->files = std::move(files);
            made.push_back(state);
            return std::make_unique<FakeHostLock>(state);
        };
    }
    // Needs at least one lock, so a participant that can host must have been made first.
    FakeLockState& latest() { return *made.back(); }
};

class FakeOpenRequests final : public OpenRequests {
public:
    // Recorded even when nobody listens, then delivered to the listeners of that app before the
    // call returns.
    void requestOpen(SuiteApp target) override {
        posted.push_back(target);
        for (auto& [id, entry] : listeners)
            if (entry.first == target) entry.second();
    }
    std::unique_ptr<Registration> listen(SuiteApp self, std::function<void()> onOpen) override {
        const int id = ++lastId;
        listeners[id] = {self, std::move(onOpen)};
        return std::make_unique<FakeRegistration>([this, id] { listeners.erase(id); });
    }
    std::vector<SuiteApp> posted;
    std::map<int, std::pair<SuiteApp, std::function<void()>>> listeners;
    int lastId = 0;
};

class FakeSystemEvents final : public SystemEvents {
public:
    Subscription onWillTerminate(std::function<void()> fn) override { return terminate.subscribe(std::move(fn)); }
    Subscription onDidWake(std::function<void()> fn) override { return wake.subscribe(std::move(fn)); }
    Signal0 terminate;
    Signal0 wake;
};

class FakeHotKeyBackend final : public HotKeyBackend {
public:
    // Counts refused attempts too. A pair already grabbed is accepted again, so duplicates have to
    // be caught by the caller.
    HotKeyGrab grab(std::uint32_t keyCode, std::uint32_t modifiers) override {
        ++grabs;
        if (heldElsewhere) return HotKeyGrab::heldByOtherProgram;
        grabbed.insert({keyCode, modifiers});
        return HotKeyGrab::registered;
    }
    void ungrab(std::uint32_t keyCode, std::uint32_t modifiers) override { grabbed.erase({keyCode, modifiers}); }
    void pressKey(std::uint32_t keyCode, std::uint32_t modifiers) {
        // A press of keys that are not grabbed, or with no handler set, is dropped.
        if (grabbed.count({keyCode, modifiers}) && onPress) onPress(keyCode, modifiers);
    }
    bool heldElsewhere = false;
    int grabs = 0;
    std::set<std::pair<std::uint32_t, std::uint32_t>> grabbed;
};

class FakePanelWindow final : public PanelWindow {
public:
    explicit FakePanelWindow(std::optional<Rect> screen) : screen_(screen) {}
    Rect frame() const override { return frame_; }
    // Does not call onMoved, which is left to the drag methods, so a move by the program is not
    // reported as one by the user.
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        ++frames;
    }
    void setOpacity(double opacity) override { this->opacity = opacity; }
    void orderFront() override { ++fronts; }
    void close() override { closed = true; }
    std::optional<Rect> screenVisibleFrame() const override { return screen_; }
    double fittingHeight(double) const override { return contentHeight; }
    // The user drags the window.
    void dragTo(Point topLeft) {
        // y grows upwards and the frame starts at the bottom left, so the height comes off the
        // top: a 300 by 132 window dragged to (300, 600) gets y = 600 - 132 = 468.
        frame_ = Rect(topLeft.x, topLeft.y - frame_.height(), frame_.width(), frame_.height());
        if (onMoved) onMoved();
    }
    // A drag the window has not yet confirmed: passed on by flushMove.
    void dragUnconfirmed(Point topLeft) {
        frame_ = Rect(topLeft.x, topLeft.y - frame_.height(), frame_.width(), frame_.height());
        moveWaiting = true;
    }
    void flushMove() override {
        if (!moveWaiting) return;
        // Cleared before the callback, so a flushMove() from inside it does not report the same
        // drag twice.
        moveWaiting = false;
        if (onMoved) onMoved();
    }
    bool moveWaiting = false;
    Rect frame_;
    int frames = 0;
    int fronts = 0;
    // Negative until setOpacity() is called, so a test can recognise an untouched window.
    double opacity = -1;
    bool closed = false;
    double contentHeight = 0;

private:
    std::optional<Rect> screen_;
};

class FakePanels final : public PanelBackend {
public:
    std::unique_ptr<PanelWindow> makeWindow(Size size, SuiteParticipant&, std::function<void(bool)> hover) override {
        onHover = std::move(hover);
        return makeBare(size);
    }
    std::unique_ptr<PanelWindow> makeBare(Size size) {
        // The window keeps the first screen as it is now; changing screens later does not reach
        // windows already made.
        auto window =
            std::make_unique<FakePanelWindow>(screens.empty() ? std::nullopt : std::optional<Rect>(screens[0]));
        window->frame_ = Rect(0, 0, size.width, size.height);
        window->contentHeight = contentHeight;
        // Not owned: the pointer is valid only while the caller keeps the window.
        latest = window.get();
        ++made;
        return window;
    }
    std::vector<Rect> visibleFrames() const override { return screens; }
    std::optional<Rect> mainVisibleFrame() const override {
        return screens.empty() ? std::nullopt : std::optional<Rect>(screens[0]);
    }
    // One screen (not an initializer list, which GCC 12 wrongly calls uninitialised here).
    std::vector<Rect> screens = std::vector<Rect>(1, Rect(0, 0, 1440, 875));
    FakePanelWindow* latest = nullptr;
    std::function<void(bool)> onHover;
    int made = 0;
    double contentHeight = 0;
};

inline double seconds(const ManualClock& clock) {
    return std::chrono::duration<double>(clock.wallNow().time_since_epoch()).count();
}

// Everything a participant needs, in virtual time, over real folders.
struct Rig {
    explicit Rig(int folderCount = 1) {
        for (int i = 0; i < folderCount; ++i) {
            roots.push_back(std::make_unique<TemporaryFolder>("quorvel-kit"));
            folders.emplace_back(roots.back()->path() / "Suite");
        }
    }
    SuiteDesktop desktop() {
        SuiteDesktop d{clock, scheduler, executor, defaults, items.factory()};
        d.watcher = &watcher;
        d.openRequests = &open;
        d.systemEvents = &events;
        d.panels = &panels;
        d.hotKeys = &hotKeys;
        d.hostLocks = locks.factory();
        return d;
    }
    std::unique_ptr<SuiteParticipant> make(SuiteApp app = SuiteApp::brenlix, SuiteParticipant::Options options = {}) {
        return std::make_unique<SuiteParticipant>(app, folders, desktop(), std::move(options));
    }
    // Another member's record, written as that member would.
    void writeRecord(const GlanceRecord& record, std::size_t folder = 0) {
        // Written before the watcher fires, so a callback that reads the folder finds the new
        // record.
        GlanceStore(folders.at(folder)).write(record);
        watcher.fire(folders.at(folder).glancesURL().string());
    }
    // A positive ageSeconds puts the time stamp in the past, for a record that starts out old.
    GlanceRecord other(SuiteApp app, std::vector<GlanceMetric> metrics = {}, bool hosting = false,
                       GlanceLevel level = GlanceLevel::ok, double ageSeconds = 0) {
        return GlanceRecord(app, hosting, GlanceState::running, now() - ageSeconds, 10, level, std::move(metrics));
    }
    std::optional<GlanceRecord> written(SuiteApp app, std::size_t folder = 0) {
        auto result = GlanceStore(folders.at(folder)).read(app);
        if (!result || !result->record()) return std::nullopt;
        return *result->record();
    }
    double now() const { return seconds(clock); }
    // Timers run first, then the work queued on the executor, which waits for the end of the whole
    // span. A test that needs that work done between two timers has to advance in smaller steps.
    void advance(double s) {
        scheduler.advance(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s)));
        executor.runAll();
    }
    // Makes `p` host: lock acquired, a second member live.
    void makeHost(SuiteParticipant& p, SuiteApp peer = SuiteApp::tamsel) {
        // The record goes first, so a second member is already there when the lock arrives. The
        // lock acquired is the latest one made, so p must be the last participant that made one.
        writeRecord(other(peer));
        locks.latest().acquire();
        executor.runAll();
        (void)p;
    }

    // Order matters: members are built from top to bottom and destroyed in reverse. The scheduler
    // uses the clock, hotKeys uses keys and executor, and the temporary folders are destroyed
    // last.
    std::vector<std::unique_ptr<TemporaryFolder>> roots;
    std::vector<SuiteFolder> folders;
    ManualClock clock;
    ManualScheduler scheduler{&clock};
    ManualExecutor executor;
    MemoryKeyValueStore defaults;
    FakeStatusItems items;
    FakeWatcher watcher;
    FakeOpenRequests open;
    FakeSystemEvents events;
    FakePanels panels;
    FakeHotKeyBackend keys;
    HotKeyRegistry hotKeys{keys, executor};
    FakeLocks locks;
};

// Id and label are fixed, so calls with different values give new readings of one metric.
inline GlanceMetric cpu(double value, GlanceLevel level = GlanceLevel::ok) {
    return GlanceMetric("cpu", "CPU", value, "%", level);
}

}  // namespace quorvel::ui::testing
