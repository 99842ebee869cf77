#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "QuorvelBrenlix/Floating/FloatingMonitorController.h"

namespace brenlix::app {

class AppActions;
class MonitorStore;

// Frameless tool windows above the others, on every desktop, shown without
// taking focus and moved by the window manager when dragged.
class QtFloatingBackend final : public FloatingWindowBackend {
public:
    // `compositing` tells whether translucency can be drawn (asked when a
    // window is made and once a second while it shows); `actions`, when
    // given, lets the table's app rows offer Quit.
    explicit QtFloatingBackend(std::function<bool()> compositing, AppActions* actions = nullptr)
            : compositing_(std::move(compositing)), actions_(actions) {}
    std::unique_ptr<FloatingWindow> makeWindow(MonitorStore& monitor, const Rect& frame) override;
    std::vector<Rect> visibleFrames() const override;
    std::optional<Rect> mainVisibleFrame() const override;

private:
    std::function<bool()> compositing_;
    AppActions* actions_;
};

}  // namespace brenlix::app
