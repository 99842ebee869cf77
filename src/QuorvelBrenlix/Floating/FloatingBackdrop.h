#pragma once

#include "QuorvelBrenlix/Models/MonitorSettings.h"

namespace brenlix::app {

// How the floating monitor's background is drawn, and what its window asks of
// the desktop. Translucency needs a compositing manager: without one an
// alpha-capable window shows black where it is not painted, so the window is
// made opaque and the look is solid.
struct FloatingBackdrop {
    bool translucentWindow = false;  // an alpha-capable window, translucent where not painted
    bool solidFill = true;           // an opaque fill, whatever the look
    bool blurBehind = false;         // ask the compositor to blur what lies behind the window
    bool operator==(const FloatingBackdrop&) const = default;
};

// `compositing`: a compositing manager runs; `blurOffered`: it lists the
// blur-behind request in the root window's _NET_SUPPORTED.
FloatingBackdrop floatingBackdrop(FloatingLook look, bool compositing, bool blurOffered);

}  // namespace brenlix::app
