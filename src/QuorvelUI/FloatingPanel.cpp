/*
 * Runs one floating panel: it creates the window on show, closes it on hide, and keeps size,
 * opacity and the remembered corner in between. Moves and content changes come back from the
 * window through callbacks guarded by lifetime_, which the destructor ends before it hides the
 * panel. A corner is reported through onMove_ only when it differs from where the panel placed
 * itself and from the corner already remembered.
 */
#include "QuorvelUI/FloatingPanel.h"

#include <algorithm>

namespace quorvel::ui {

FloatingPanel::FloatingPanel(PanelBackend& screens, WindowMaker makeWindow, Size barSize, Size expandedSize,
                             std::optional<Point> topLeft, std::function<void(Point)> onMove, double idleAlpha)
        : screens_(screens),
          makeWindow_(std::move(makeWindow)),
          barSize_(barSize),
          expandedSize_(expandedSize),
          onMove_(std::move(onMove)),
          topLeft_(topLeft),
          idleAlpha_(idleAlpha) {}

FloatingPanel::~FloatingPanel() {
    lifetime_.end();
    hide();
}

Size FloatingPanel::currentSize() const {
    // A bar height of 40 with content that needs 52 gives 52. The expanded size is used as it is.
    Size size = expanded_ ? expandedSize_ : barSize_;
    // The collapsed bar has a fixed height unless its content needs more.
    if (!expanded_ && window_) size.height = std::max(size.height, window_->fittingHeight(size.width));
    return size;
}

Rect FloatingPanel::initialFrame(Size size) const {
    if (topLeft_) {
        const auto frames = screens_.visibleFrames();
        if (!frames.empty())
            if (auto restored = FloatingLayout::restoredFrame(*topLeft_, size, frames)) return *restored;
    }
    // Reached with no stored corner, no screens, or a corner that fits none of them. topLeft_
    // keeps its old value, so a screen that is away for a while does not erase the user's choice.
    const Rect visible = screens_.mainVisibleFrame().value_or(fallbackScreen);
    return FloatingLayout::initialFrame(size, visible);
}

void FloatingPanel::show() {
    if (!window_) {
        const Size base = expanded_ ? expandedSize_ : barSize_;
        window_ = makeWindow_ ? makeWindow_(base) : nullptr;
        if (!window_) return;
        // The window has to exist before currentSize() can ask for its fitting height.
        // placedTopLeft_ is set before setFrame(), so a move reported from inside that call is
        // recognised as the panel's own.
        window_->onMoved = lifetime_.guard([this] { windowMoved(); });
        window_->onContentChanged = lifetime_.guard([this] { contentChanged(); });
        const Rect frame = initialFrame(currentSize());
        placedTopLeft_ = Point{frame.minX(), frame.maxY()};
        window_->setFrame(frame);
    }
    window_->setOpacity(hovering_ ? 1.0 : idleAlpha_);
    window_->orderFront();
}

void FloatingPanel::hide() {
    if (!window_) return;
    window_->flushMove();  // a drag that ends just before the hide still counts
    // The flush comes first because windowMoved() ignores calls once window_ is empty. Callbacks
    // are cleared before close(), so closing reports nothing back.
    auto window = std::move(window_);
    window->onMoved = nullptr;
    window->onContentChanged = nullptr;
    window->close();
}

void FloatingPanel::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    // Without a window the flag is still kept, and the next show() opens at that size.
    if (!window_) return;
    resizeTo(currentSize());
}

void FloatingPanel::resizeTo(Size size) {
    const Rect visible = window_->screenVisibleFrame().value_or(screens_.mainVisibleFrame().value_or(window_->frame()));
    const Rect frame = FloatingLayout::resized(window_->frame(), size, visible);
    window_->setFrame(frame);
    windowMoved();  // a resize near an edge moves the top-left corner
}

void FloatingPanel::setHovering(bool hovering) {
    hovering_ = hovering;
    if (window_) window_->setOpacity(hovering ? 1.0 : idleAlpha_);
}

void FloatingPanel::windowMoved() {
    if (!window_) return;
    const Rect frame = window_->frame();
    const Point corner{frame.minX(), frame.maxY()};
    // Where the panel put itself is no move by the user.
    if (placedTopLeft_ && *placedTopLeft_ == corner) return;
    // Once the window has left its first place, coming back there counts as a move: from (100,
    // 900) to (200, 900) and back reports both corners.
    placedTopLeft_.reset();
    if (topLeft_ && *topLeft_ == corner) return;
    topLeft_ = corner;
    if (onMove_) onMove_(corner);
}

void FloatingPanel::contentChanged() {
    if (!window_ || expanded_) return;
    const Size size = currentSize();
    if (size == window_->frame().size) return;
    resizeTo(size);
}

}  // namespace quorvel::ui
