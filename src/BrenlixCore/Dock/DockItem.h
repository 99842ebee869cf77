#pragma once

#include <optional>
#include <string>

#include "BrenlixCore/Floating/Geometry.h"

namespace brenlix {

// One application icon in the dock, as the desktop reports it. `axFrame` has
// its origin at the top left of the primary screen and y growing downwards.
struct DockItem {
    std::string title;
    std::optional<std::string> bundlePath;
    Rect axFrame;

    bool operator==(const DockItem&) const = default;
};

}  // namespace brenlix
