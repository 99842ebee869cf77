#pragma once

#include <memory>
#include <vector>

#include "BrenlixCore/Dock/DockBadge.h"
#include "BrenlixCore/Dock/DockItem.h"
#include "BrenlixCore/Floating/Geometry.h"

namespace brenlix::app {

class MonitorStore;

// What the overlay shows: its area and the badges in it.
struct DockBadgeModel {
    Point origin;  // bottom-left corner, screen coordinates
    Size size;
    std::vector<DockBadge> badges;

    bool operator==(const DockBadgeModel&) const = default;
};

// The transparent, click-through window over the taskbar.
class DockOverlayWindow {
public:
    virtual ~DockOverlayWindow() = default;
    virtual void setFrame(const Rect& frame) = 0;  // screen coordinates
    virtual void setModel(const DockBadgeModel& model) = 0;
    virtual bool isVisible() const = 0;
    virtual void orderFront() = 0;  // shown above the taskbar, never activated
    virtual void orderOut() = 0;
};

// Where the taskbar shows each app's icon, and the desktop around it.
class DockDesktop {
public:
    virtual ~DockDesktop() = default;
    // Whether this desktop offers icon frames at all (X11 here).
    virtual bool canReadDock() const = 0;
    // A transparent window paints as an opaque block without a compositor.
    virtual bool isCompositing() const = 0;
    // Icon frames with the origin at the top left of the primary screen.
    virtual std::vector<DockItem> dockItems() = 0;
    virtual std::vector<Rect> screenFrames() const = 0;  // screen coordinates
    virtual double primaryScreenHeight() const = 0;
    virtual Point pointer() const = 0;  // screen coordinates
    virtual std::unique_ptr<DockOverlayWindow> makeOverlay() = 0;
};

// Keeps the badge overlay in line with the monitor model's badge mode, the
// latest snapshot and the taskbar. Main thread only.
class DockBadgeController {
public:
    static constexpr double margin = 24;

    DockBadgeController(MonitorStore& monitor, DockDesktop& desktop);
    ~DockBadgeController();
    DockBadgeController(const DockBadgeController&) = delete;
    DockBadgeController& operator=(const DockBadgeController&) = delete;

    void refresh();
    // The pointer moved (the desktop layer polls it while an overlay exists).
    void pointerMoved(Point pointer);

    DockOverlayWindow* overlay() const { return overlay_.get(); }
    const DockBadgeModel& model() const { return model_; }
    const Rect& dockRect() const { return dockRect_; }
    bool dockHidden() const { return dockHidden_; }

private:
    void tearDown();
    void applyHover(Point pointer);

    MonitorStore& monitor_;
    DockDesktop& desktop_;
    DockBadgeModel model_;
    std::unique_ptr<DockOverlayWindow> overlay_;
    Rect dockRect_;
    bool dockHidden_ = false;
};

}  // namespace brenlix::app
