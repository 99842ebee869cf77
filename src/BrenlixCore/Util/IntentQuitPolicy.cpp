/*
 * Settles a quit request in two steps: first whether it is the daemon's idle quit, then whether
 * anything is open or busy; an absent request is never refused.
 */
#include "BrenlixCore/Util/IntentQuitPolicy.h"

namespace brenlix::IntentQuitPolicy {

bool Request::isIdleQuitAfterIntent() const {
    return isQuitEvent && !hasQuitReason && senderPath && *senderPath == idleQuitSenderPath && senderSigningID &&
           *senderSigningID == idleQuitSenderSigningID;
}

bool refuses(const std::optional<Request>& request, bool windowOpen, bool cleanupBusy) {
    if (!request) return false;
    if (!request->isIdleQuitAfterIntent()) return false;
    return windowOpen || cleanupBusy;
}

}  // namespace brenlix::IntentQuitPolicy
