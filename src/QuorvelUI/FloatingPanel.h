#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Lifetime.h"
#include "QuorvelUI/FloatingLayout.h"

namespace quorvel::ui {

// The panel's window on the desktop. Frames are in the shared settings'
// coordinates; the Qt window converts at its boundary.
class PanelWindow {
public:
    virtual ~PanelWindow() = default;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setOpacity(double opacity) = 0;
    // Shown above other windows without taking the focus.
    virtual void orderFront() = 0;
    virtual void close() = 0;
    // The visible frame of the screen the window is on.
    virtual std::optional<Rect> screenVisibleFrame() const = 0;
    // The height the content needs at a width (the collapsed bar grows to it).
    virtual double fittingHeight(double width) const = 0;
    // Passes on at once a move the window still waits to confirm.
    virtual void flushMove() {}

    // Set by the panel: the window moved (the user dragged it).
    std::function<void()> onMoved;
    // Set by the panel: the content's fitting height changed.
    std::function<void()> onContentChanged;
};

class SuiteParticipant;

// Makes the suite floating bar's window and knows the screens.
class PanelBackend {
public:
    virtual ~PanelBackend() = default;
    // A window showing the suite's floating bar over `participant`; onHover
    // is told when the pointer enters or leaves it.
    virtual std::unique_ptr<PanelWindow> makeWindow(Size size, SuiteParticipant& participant,
                                                    std::function<void(bool)> onHover) = 0;
    // Every screen's visible frame, in the system's screen order.
    virtual std::vector<Rect> visibleFrames() const = 0;
    virtual std::optional<Rect> mainVisibleFrame() const = 0;
};

// One small always-on-top panel with a collapsed and an expanded size that
// remembers where the user put it. Main thread only.
class FloatingPanel {
public:
    static constexpr Rect fallbackScreen{0, 0, 1440, 875};

    using WindowMaker = std::function<std::unique_ptr<PanelWindow>(Size size)>;

    FloatingPanel(PanelBackend& screens, WindowMaker makeWindow, Size barSize, Size expandedSize,
                  std::optional<Point> topLeft, std::function<void(Point)> onMove, double idleAlpha);
    ~FloatingPanel();
    FloatingPanel(const FloatingPanel&) = delete;
    FloatingPanel& operator=(const FloatingPanel&) = delete;

    Size barSize() const { return barSize_; }
    Size expandedSize() const { return expandedSize_; }
    bool isVisible() const { return window_ != nullptr; }
    bool isExpanded() const { return expanded_; }
    std::optional<Point> topLeft() const { return topLeft_; }
    PanelWindow* window() const { return window_.get(); }

    void show();
    void hide();
    void setExpanded(bool expanded);
    void setHovering(bool hovering);

private:
    Size currentSize() const;
    Rect initialFrame(Size size) const;
    void windowMoved();
    void contentChanged();
    void resizeTo(Size size);

    PanelBackend& screens_;
    WindowMaker makeWindow_;
    Size barSize_;
    Size expandedSize_;
    std::function<void(Point)> onMove_;
    std::optional<Point> topLeft_;
    double idleAlpha_;
    bool hovering_ = false;
    bool expanded_ = false;
    std::unique_ptr<PanelWindow> window_;
    std::optional<Point> placedTopLeft_;  // where show() put the window
    Lifetime lifetime_;
};

}  // namespace quorvel::ui
