#include "QuorvelBrenlix/Floating/FloatingMonitorController.h"

#include "BrenlixCore/Floating/FloatingLayout.h"
#include "QuorvelBrenlix/Floating/FloatingPlacement.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"

namespace brenlix::app {

FloatingMonitorController::FloatingMonitorController(MonitorStore& monitor, FloatingWindowBackend& backend,
                                                     std::shared_ptr<UserDefaults> defaults,
                                                     quorvel::Scheduler& scheduler)
        : monitor_(monitor), backend_(backend), defaults_(std::move(defaults)), scheduler_(scheduler) {}

FloatingMonitorController::~FloatingMonitorController() {
    // Writes a pending corner now, because the timer callback does nothing once the controller is
    // gone.
    flush();
    if (window_) {
        window_->onMoved = nullptr;
        window_->close();
    }
}

void FloatingMonitorController::sync() {
    if (!monitor_.floatingVisible.get() || suppressed) {
        hide();
        return;
    }
    if (!window_) makeWindow();
    if (isExpanded_ != monitor_.floatingExpanded.get()) {
        isExpanded_ = monitor_.floatingExpanded.get();
        const Size size = FloatingPlacement::size(isExpanded_);
        const Rect current = window_->frame();
        Rect visible = current;
        if (auto screen = window_->screenVisibleFrame()) {
            visible = *screen;
        } else if (auto main = backend_.mainVisibleFrame()) {
            visible = *main;
        }
        const Rect next = FloatingLayout::resized(current, size, visible);
        placed_ = next;
        window_->setFrame(next);
        // A resize that moves the corner counts as a move of the shown panel.
        if (next.minX() != current.minX() || next.maxY() != current.maxY()) saveSoon(next, false);
    }
    window_->setOpacity(FloatingPlacement::alpha(monitor_.floatingHovering.get(), monitor_.effectiveFloatingLook()));
}

// A pending save keeps its timer, so the last corner is still written after the window has closed.
void FloatingMonitorController::hide() {
    if (!window_) return;
    // Forget the window before the model hears of the expansion, so the
    // desktop change that follows finds nothing left to do.
    std::unique_ptr<FloatingWindow> window = std::move(window_);
    placed_.reset();
    window->onMoved = nullptr;
    window->close();
    window.reset();
    monitor_.floatingExpanded.set(false);
    isExpanded_ = false;
}

void FloatingMonitorController::makeWindow() {
    isExpanded_ = monitor_.floatingExpanded.get();
    const Size size = FloatingPlacement::size(isExpanded_);
    std::optional<std::string> saved;
    if (defaults_) saved = defaults_->string(FloatingPlacement::topLeftKey);
    const Rect frame =
        FloatingPlacement::initialFrame(size, saved, backend_.visibleFrames(), backend_.mainVisibleFrame());
    placed_ = frame;
    window_ = backend_.makeWindow(monitor_, frame);
    window_->onMoved = lifetime_.guard([this](const Rect& moved) { this->moved(moved); });
}

void FloatingMonitorController::moved(const Rect& frame) {
    if (!window_) return;
    if (placed_ && frame.minX() == placed_->minX() && frame.maxY() == placed_->maxY()) return;
    placed_.reset();
    saveSoon(frame, true);
}

void FloatingMonitorController::saveSoon(const Rect& frame, bool reported) {
    unsaved_ = Unsaved{Point{frame.minX(), frame.maxY()}, reported};
    if (saveTimer_ != 0) return;
    saveTimer_ = scheduler_.after(saveDelay, lifetime_.guard([this] {
        saveTimer_ = 0;
        flush();
    }));
}

void FloatingMonitorController::flush() {
    if (saveTimer_ != 0) {
        scheduler_.cancel(saveTimer_);
        saveTimer_ = 0;
    }
    if (!unsaved_) return;
    const Unsaved unsaved = *unsaved_;
    unsaved_.reset();
    // A window manager still framing a new window can report it at a place
    // it never shows it at; by the end of the pause the window is where it
    // really is. (Mid-drag, the next reported move saves again.)
    if (unsaved.reported && window_) {
        const Rect now = window_->frame();
        if (Point{now.minX(), now.maxY()} != unsaved.point) return;
    }
    if (defaults_) defaults_->setValue(FloatingPlacement::topLeftKey, FloatingPlacement::topLeftText(unsaved.point));
}

}  // namespace brenlix::app
