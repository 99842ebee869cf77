#pragma once

#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "QuorvelBrenlix/Dock/DockBadgeController.h"
#include "QuorvelUI/ScreenCoordinates.h"

struct xcb_connection_t;

namespace quorvel::x11 {
class AtomCache;
}

namespace brenlix::app {

// Root-window geometry (the desktop's: origin at its top left, y down) in
// the controller's terms, through the kit's one conversion, so a primary
// screen away from the desktop's origin (a screen left of or above it)
// moves nothing. Icon frames: origin at the primary screen's top left, y
// down, as the controller reads them; points: screen coordinates.
Rect dockItemFrame(const quorvel::ui::ScreenCoordinates& screens, double primaryScreenHeight, double left, double top,
                   double width, double height);
Point screenPoint(const quorvel::ui::ScreenCoordinates& screens, double x, double y);

// The taskbar on X11: the icon frames taskbars publish on client windows
// (_NET_WM_ICON_GEOMETRY, root coordinates), matched to apps through
// _NET_WM_PID. The overlay is a click-through window drawn only while a
// compositing manager owns _NET_WM_CM_S<screen>.
class X11DockDesktop final : public DockDesktop {
public:
    using BundlePathOf = std::function<std::optional<std::string>(std::int32_t pid)>;

    explicit X11DockDesktop(BundlePathOf bundlePathOf);
    ~X11DockDesktop() override;

    bool canReadDock() const override { return connection_ != nullptr; }
    bool isCompositing() const override;
    std::vector<DockItem> dockItems() override;
    std::vector<Rect> screenFrames() const override;
    double primaryScreenHeight() const override;
    Point pointer() const override;
    std::unique_ptr<DockOverlayWindow> makeOverlay() override;

    // Called with the pointer every quarter second while an overlay exists.
    std::function<void(Point)> onPointer;

private:
    quorvel::x11::AtomCache* atoms_ = nullptr;  // the application connection's
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    int screen_ = 0;
    BundlePathOf bundlePathOf_;
    QTimer pointerTimer_;
    int overlays_ = 0;
};

}  // namespace brenlix::app
