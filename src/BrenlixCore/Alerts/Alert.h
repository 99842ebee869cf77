#pragma once

#include <string>

#include "BrenlixCore/Alerts/AlertKind.h"

namespace brenlix {

// One alert that is due, ready for a notification.
struct Alert {
    AlertKind kind = AlertKind::memoryPressure;
    std::string title;
    std::string body;

    bool operator==(const Alert&) const = default;
};

}  // namespace brenlix
