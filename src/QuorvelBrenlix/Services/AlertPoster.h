#pragma once

#include <functional>

#include "BrenlixCore/Alerts/Alert.h"

namespace brenlix::app {

// Hands one due alert to the desktop's notification service. `done` runs on
// the main thread exactly once: true when the service accepted the
// notification, false when nothing was shown, for whatever reason.
class AlertPoster {
public:
    virtual ~AlertPoster() = default;
    virtual void post(const Alert& alert, std::function<void(bool delivered)> done) = 0;
};

}  // namespace brenlix::app
