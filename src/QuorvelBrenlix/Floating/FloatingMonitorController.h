#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BrenlixCore/Floating/Geometry.h"
#include "Foundation/Lifetime.h"
#include "Foundation/Scheduler.h"
#include "QuorvelBrenlix/Models/UserDefaults.h"

namespace brenlix::app {

class MonitorStore;

// The floating monitor's window as the controller drives it. Frames are in
// screen coordinates (origin bottom left of the primary screen, y up).
class FloatingWindow {
public:
    virtual ~FloatingWindow() = default;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setOpacity(double alpha) = 0;
    // The visible frame of the screen the window is on; nothing when on none.
    virtual std::optional<Rect> screenVisibleFrame() const = 0;
    // Hides the window at once; the backend deletes it later, never inside
    // the call that led here (the Close button's own click).
    virtual void close() = 0;
    // Set by the controller: the window has been moved to this frame.
    std::function<void(const Rect&)> onMoved;
};

class FloatingWindowBackend {
public:
    virtual ~FloatingWindowBackend() = default;
    // A window showing the floating monitor of `monitor`, placed at `frame`,
    // above other windows and on every desktop, shown without taking focus.
    virtual std::unique_ptr<FloatingWindow> makeWindow(MonitorStore& monitor, const Rect& frame) = 0;
    virtual std::vector<Rect> visibleFrames() const = 0;
    virtual std::optional<Rect> mainVisibleFrame() const = 0;
};

// Shows, resizes, fades and hides the floating monitor window to match the
// monitor model, and remembers where the user left it. Main thread only.
class FloatingMonitorController {
public:
    // Moves come in bursts while the user drags; one write per pause.
    static constexpr std::chrono::milliseconds saveDelay{500};

    FloatingMonitorController(MonitorStore& monitor, FloatingWindowBackend& backend,
                              std::shared_ptr<UserDefaults> defaults, quorvel::Scheduler& scheduler);
    ~FloatingMonitorController();
    FloatingMonitorController(const FloatingMonitorController&) = delete;
    FloatingMonitorController& operator=(const FloatingMonitorController&) = delete;

    bool suppressed = false;

    void sync();
    // Writes a move that is still waiting for its pause.
    void flush();

    FloatingWindow* window() const { return window_.get(); }
    bool isExpanded() const { return isExpanded_; }

private:
    void hide();
    void makeWindow();
    void moved(const Rect& frame);
    // `reported`: a move the window reported, saved only if the window is
    // still there when the pause ends; else a place the controller chose.
    void saveSoon(const Rect& frame, bool reported);

    MonitorStore& monitor_;
    FloatingWindowBackend& backend_;
    std::shared_ptr<UserDefaults> defaults_;
    quorvel::Scheduler& scheduler_;
    std::unique_ptr<FloatingWindow> window_;
    bool isExpanded_ = false;
    // The frame this controller last gave the window: a move to it is the
    // window manager confirming the program's own placement, not the user.
    std::optional<Rect> placed_;
    struct Unsaved {
        Point point;
        bool reported = false;
    };
    std::optional<Unsaved> unsaved_;
    quorvel::TimerHandle saveTimer_ = 0;
    quorvel::Lifetime lifetime_;
};

}  // namespace brenlix::app
