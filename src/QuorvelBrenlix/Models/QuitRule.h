#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "BrenlixCore/Util/IntentQuitPolicy.h"
#include "Foundation/Log.h"
#include "Foundation/Scheduler.h"
#include "QuorvelBrenlix/Models/BrenlixWindows.h"
#include "QuorvelBrenlix/Models/CleanupStore.h"

namespace brenlix::app {

// The one rule every quit request goes through: the app's own Quit, SIGTERM,
// SIGINT, SIGHUP and the session manager. Main thread only.
class QuitRule {
public:
    enum class Reply { terminateNow, cancel };

    // How long a quit waits for a clean that is running to hand in its report.
    static constexpr std::chrono::seconds cleanupWaitBound{30};

    // `cleanup` is held weakly: no model counts as not busy.
    QuitRule(const WindowRegistry& windows, std::weak_ptr<CleanupStore> cleanup);

    // The answer to one quit request. On Linux there is no request
    // description (no intents daemon asks), so the answer is always
    // terminateNow; the description exists for the rule's sake.
    Reply reply(const std::optional<IntentQuitPolicy::Request>& request = std::nullopt) const;

    // A granted quit: raises a running clean's cancel flag, lets its current
    // item finish and calls `terminate` when its report is in (at most
    // cleanupWaitBound later), at once when no clean runs. A refused quit
    // does nothing. Answers the reply.
    Reply quit(quorvel::Scheduler& scheduler, std::function<void()> terminate,
               const std::optional<IntentQuitPolicy::Request>& request = std::nullopt) const;

private:
    const WindowRegistry& windows_;
    std::weak_ptr<CleanupStore> cleanup_;
    quorvel::Logger log_{"com.quorvel.brenlix", "quit"};
};

}  // namespace brenlix::app
