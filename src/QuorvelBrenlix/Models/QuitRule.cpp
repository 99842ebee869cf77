/*
 * Decides whether a quit request may go ahead and, once granted, gives cleanup the chance to
 * finish before termination. reply() gathers the open-window and cleanup state and leaves the
 * verdict to the policy; quit() asks reply() first and does nothing more when the answer is
 * cancel.
 */
#include "QuorvelBrenlix/Models/QuitRule.h"

namespace brenlix::app {

QuitRule::QuitRule(const WindowRegistry& windows, std::weak_ptr<CleanupStore> cleanup)
    : windows_(windows), cleanup_(std::move(cleanup)) {}

QuitRule::Reply QuitRule::reply(const std::optional<IntentQuitPolicy::Request>& request) const {
    const auto list = windows_.windows();
    bool windowOpen = false;
    for (const char* id : {"dashboard", "cleanup", "settings"}) {
        if (BrenlixWindows::isOpen(list, id)) {
            windowOpen = true;
            break;
        }
    }
    const auto cleanup = cleanup_.lock();
    const bool cleanupBusy = cleanup && cleanup->isBusy();
    if (IntentQuitPolicy::refuses(request, windowOpen, cleanupBusy)) {
        log_.info(std::string("Refused the system's idle quit after an intent: window open ") +
                  (windowOpen ? "true" : "false") + ", cleanup busy " + (cleanupBusy ? "true" : "false"));
        return Reply::cancel;
    }
    return Reply::terminateNow;
}

QuitRule::Reply QuitRule::quit(quorvel::Scheduler& scheduler, std::function<void()> terminate,
                               const std::optional<IntentQuitPolicy::Request>& request) const {
    const Reply answer = reply(request);
    if (answer == Reply::cancel) return answer;
    // With a live store, terminate is moved into finishForQuit(), so this function must not call
    // it as well. Without one it runs here, before quit() returns, unless it is empty.
    if (auto cleanup = cleanup_.lock()) {
        cleanup->finishForQuit(scheduler, cleanupWaitBound, std::move(terminate));
    } else if (terminate) {
        terminate();
    }
    return answer;
}

}  // namespace brenlix::app
