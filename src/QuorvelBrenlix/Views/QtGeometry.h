#pragma once

#include <QRect>

#include "BrenlixCore/Floating/Geometry.h"

namespace brenlix::app {

// Screen coordinates (origin bottom left of the primary screen, y up) and
// Qt's (top left, y down).
QRect toQt(const Rect& frame);
Rect fromQt(const QRect& rect);

}  // namespace brenlix::app
