/*
 * Replaces the windowing system with plain values, so that a test reads what the shell did from
 * fields and counters and plays the user through calls such as moveTo, press and setActive.
 * Floating windows and overlays write into a state object that their maker also keeps, so the
 * record outlives the window that the controller owns and destroys. The hot-key backend logs grabs
 * and releases in one list. The suite grabs through the registry it is given, so over this backend
 * its grabs join the same sequence as the app's.
 */
#pragma once

// Fakes of the desktop pieces the shell drives: floating windows, the
// taskbar and its overlay, the hot-key grab and the suite.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Dock/DockBadgeController.h"
#include "QuorvelBrenlix/Floating/FloatingMonitorController.h"
#include "QuorvelBrenlix/Shell/DesktopController.h"
#include "QuorvelUI/GlobalHotKey.h"

namespace brenlix::app::testing {

struct FakeFloatingWindowState {
    Rect frame;
    // Starts at -1, outside the range of a real opacity, so a test can tell "not set yet" from a
    // window made fully transparent with 0.
    double opacity = -1;
    // Counts calls to setFrame only. Moves made by the test through moveTo change the frame but
    // not this count, so a test can tell whether the controller answered a user's move by placing
    // the window again.
    int setFrames = 0;
    int opacitySets = 0;
    bool closed = false;
};

class FakeFloatingWindow final : public FloatingWindow {
public:
    explicit FakeFloatingWindow(std::shared_ptr<FakeFloatingWindowState> state, std::optional<Rect> screen)
            : state_(std::move(state)), screen_(screen) {}
    Rect frame() const override { return state_->frame; }
    void setFrame(const Rect& frame) override {
        state_->frame = frame;
        ++state_->setFrames;
    }
    void setOpacity(double alpha) override {
        state_->opacity = alpha;
        ++state_->opacitySets;
    }
    std::optional<Rect> screenVisibleFrame() const override { return screen_; }
    void close() override { state_->closed = true; }
    // The user drags the window (or the window manager confirms a place).
    void moveTo(const Rect& frame) {
        state_->frame = frame;
        if (onMoved) onMoved(frame);
    }
    // A move reported to a place the window does not stay at (a window
    // manager still framing it).
    void reportMove(const Rect& frame) {
        // The stored frame stays as it was, so in the callback frame() and the reported place
        // disagree.
        if (onMoved) onMoved(frame);
    }

private:
    std::shared_ptr<FakeFloatingWindowState> state_;
    std::optional<Rect> screen_;
};

class FakeFloatingBackend final : public FloatingWindowBackend {
public:
    // The state goes to both the window and `made`, which keeps one entry for each window in order
    // of creation. The window's screen is copied here: changing `screen` later affects the next
    // window, not those already made.
    std::unique_ptr<FloatingWindow> makeWindow(MonitorStore&, const Rect& frame) override {
        auto state = std::make_shared<FakeFloatingWindowState>();
        state->frame = frame;
        made.push_back(state);
        auto window = std::make_unique<FakeFloatingWindow>(state, screen);
        last = window.get();
        return window;
    }
    std::vector<Rect> visibleFrames() const override { return screens; }
    std::optional<Rect> mainVisibleFrame() const override { return mainScreen; }

    std::vector<Rect> screens{Rect(0, 0, 1440, 875)};
    std::optional<Rect> mainScreen = Rect(0, 0, 1440, 875);
    // Set to nullopt before a window is made to have it report no screen, independently of the
    // lists in `screens` and `mainScreen`.
    std::optional<Rect> screen = Rect(0, 0, 1440, 875);  // the window's own screen
    std::vector<std::shared_ptr<FakeFloatingWindowState>> made;
    FakeFloatingWindow* last = nullptr;  // valid while the controller holds it
};

struct FakeOverlayState {
    Rect frame;
    std::optional<DockBadgeModel> model;
    int models = 0;
    bool visible = false;
    int fronts = 0;
    bool destroyed = false;
};

class FakeOverlay final : public DockOverlayWindow {
public:
    explicit FakeOverlay(std::shared_ptr<FakeOverlayState> state) : state_(std::move(state)) {}
    // The state is shared with FakeDockDesktop::overlays, so this flag can be read after the
    // overlay itself is gone.
    ~FakeOverlay() override { state_->destroyed = true; }
    void setFrame(const Rect& frame) override { state_->frame = frame; }
    void setModel(const DockBadgeModel& model) override {
        state_->model = model;
        ++state_->models;
    }
    bool isVisible() const override { return state_->visible; }
    void orderFront() override {
        state_->visible = true;
        // Counts each request, also when the overlay is visible already, so needless raising shows
        // up in a test.
        ++state_->fronts;
    }
    void orderOut() override { state_->visible = false; }

private:
    std::shared_ptr<FakeOverlayState> state_;
};

class FakeDockDesktop final : public DockDesktop {
public:
    bool canReadDock() const override { return readable; }
    bool isCompositing() const override { return compositing; }
    std::vector<DockItem> dockItems() override { return items; }
    std::vector<Rect> screenFrames() const override { return screens; }
    double primaryScreenHeight() const override { return height; }
    Point pointer() const override { return pointerAt; }
    std::unique_ptr<DockOverlayWindow> makeOverlay() override {
        overlays.push_back(std::make_shared<FakeOverlayState>());
        return std::make_unique<FakeOverlay>(overlays.back());
    }

    bool readable = true;
    bool compositing = true;
    std::vector<DockItem> items;
    std::vector<Rect> screens{Rect(0, 0, 1440, 900)};
    double height = 900;
    Point pointerAt{700, 450};
    std::vector<std::shared_ptr<FakeOverlayState>> overlays;
};

// Records grabs and releases in order, with who asked.
class RecordingHotKeyBackend final : public quorvel::ui::HotKeyBackend {
public:
    quorvel::ui::HotKeyGrab grab(std::uint32_t keyCode, std::uint32_t modifiers) override {
        // Logged before the answer is known, so a refused grab is in the list too.
        events.push_back("grab " + std::to_string(keyCode) + "/" + std::to_string(modifiers));
        // One flag stands for all key combinations: while any grab is held, a second one is
        // refused even for other keys, and any ungrab frees it. A test may also set `held` itself
        // to play another program that has the keys.
        if (held) return quorvel::ui::HotKeyGrab::heldByOtherProgram;
        held = true;
        return quorvel::ui::HotKeyGrab::registered;
    }
    void ungrab(std::uint32_t keyCode, std::uint32_t modifiers) override {
        events.push_back("ungrab " + std::to_string(keyCode) + "/" + std::to_string(modifiers));
        held = false;
    }
    void press(std::uint32_t keyCode, std::uint32_t modifiers) {
        if (onPress) onPress(keyCode, modifiers);
    }
    bool held = false;
    std::vector<std::string> events;
};

// The suite as the participant behaves: isActive changes, then (in the same
// call) a new host grabs the same keys.
class FakeDesktopSuite final : public DesktopSuite {
public:
    explicit FakeDesktopSuite(quorvel::ui::HotKeyRegistry& hostKeys) : hostKeys_(hostKeys) {}
    bool isActive() const override { return active_.get(); }
    quorvel::Subscription onActiveChange(std::function<void()> fn) override {
        // The new value is dropped on the way, so a listener has to ask isActive() for it.
        return active_.subscribe([fn = std::move(fn)](const bool&) { fn(); });
    }
    void publish(quorvel::suite::GlanceLevel level, std::vector<quorvel::suite::GlanceMetric> metrics,
                 std::int64_t ttl) override {
        published.push_back({level, std::move(metrics), ttl});
    }
    void setActive(bool active) {
        // The value changes before the host touches the key. On activation this gives listeners
        // the chance to release their own grab first; in the other order the host's grab would
        // meet a key still held and be refused. The checks on hostKey_ make a repeated
        // setActive(true) or setActive(false) leave the host's key alone.
        active_.set(active);
        if (active && !hostKey_) {
            hostKey_ = std::make_unique<quorvel::ui::GlobalHotKey>(hostKeys_, 46, 0x1800, [] {});
        } else if (!active && hostKey_) {
            hostKey_->invalidate();
            hostKey_.reset();
        }
    }
    // An existing key object is not enough: after a refused grab it is there but not registered.
    bool hostHoldsKey() const { return hostKey_ && hostKey_->isRegistered(); }

    struct Publish {
        quorvel::suite::GlanceLevel level;
        std::vector<quorvel::suite::GlanceMetric> metrics;
        std::int64_t ttl;
    };
    std::vector<Publish> published;

private:
    quorvel::Observable<bool> active_{false};
    quorvel::ui::HotKeyRegistry& hostKeys_;
    std::unique_ptr<quorvel::ui::GlobalHotKey> hostKey_;
};

}  // namespace brenlix::app::testing
