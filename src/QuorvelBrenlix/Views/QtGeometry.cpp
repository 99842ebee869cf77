#include "QuorvelBrenlix/Views/QtGeometry.h"

#include <cmath>

#include "QuorvelUI/Widgets/FloatingPanelWindow.h"

namespace brenlix::app {

// The kit's one conversion, so the suite's bar and the panels agree also
// when the primary screen does not start at the desktop's origin.
QRect toQt(const Rect& frame) {
    const Point topLeft = quorvel::ui::currentScreenCoordinates().desktopTopLeft(frame);
    return QRect(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)),
                 static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
}

Rect fromQt(const QRect& rect) {
    return quorvel::ui::currentScreenCoordinates().fromDesktop(rect.x(), rect.y(), rect.width(), rect.height());
}

}  // namespace brenlix::app
