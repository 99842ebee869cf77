/*
 * Computes panel frames with y growing upwards, so the top edge is maxY and a frame hung from its
 * top corner has its origin one height lower; of the placements, only a resize is clamped to the
 * visible area.
 */
#include "BrenlixCore/Floating/FloatingLayout.h"

#include <algorithm>

namespace brenlix::FloatingLayout {

Rect initialFrame(Size size, const Rect& visible) {
    return Rect(visible.maxX() - cornerInset - size.width, visible.maxY() - cornerInset - size.height, size.width,
                size.height);
}

std::optional<Rect> restoredFrame(Point topLeft, Size size, const std::vector<Rect>& visibleFrames) {
    for (const Rect& visible : visibleFrames) {
        if (visible.insetBy(onScreenInset, onScreenInset).contains(topLeft)) {
            return Rect(topLeft.x, topLeft.y - size.height, size.width, size.height);
        }
    }
    return std::nullopt;
}

Rect resized(const Rect& frame, Size newSize, const Rect& visible) {
    double x = frame.minX();
    // With a visible maxX of 1000, a panel whose right edge is at 950 lies past 940, so growing it
    // from 300 to 400 wide puts x at 550 and the right edge stays.
    if (frame.maxX() > visible.maxX() - edgeSnap) x = frame.maxX() - newSize.width;
    double y = frame.maxY() - newSize.height;
    if (frame.minY() < visible.minY() + edgeSnap) y = frame.minY();
    return clamped(Rect(x, y, newSize.width, newSize.height), visible);
}

Rect clamped(const Rect& frame, const Rect& visible) {
    // min(max(...)) rather than std::clamp: the bounds cross when the frame is
    // larger than the screen, and then the far edge must win.
    const double x = std::min(std::max(frame.minX(), visible.minX()), visible.maxX() - frame.width());
    const double y = std::min(std::max(frame.minY(), visible.minY()), visible.maxY() - frame.height());
    return Rect(x, y, frame.width(), frame.height());
}

}  // namespace brenlix::FloatingLayout
