/*
 * Adapts a cleanup session, whose work comes back as futures, to the callback style of the service
 * interface. Each asynchronous method starts the session's work, then gives the future, a waiter,
 * the caller's executor and the callback to deliverFuture(). Approval and the disk access check
 * answer directly instead. The factories at the end build the service around a given session or
 * one using live file operations.
 */
#include "BrenlixCore/Cleanup/Linux/LiveFileOperations.h"
#include "BrenlixCore/Cleanup/SizeMeasurer.h"
#include "QuorvelBrenlix/Models/CleanupService.h"
#include "QuorvelBrenlix/Models/FutureDelivery.h"

namespace brenlix::app {
namespace {

class SessionCleanupService final : public CleanupService {
public:
    // Takes sole ownership of the session, which must not be null because the methods use it
    // without a check.
    explicit SessionCleanupService(std::unique_ptr<CleanupSession> session) : session_(std::move(session)) {}

    void measure(quorvel::Executor& deliverOn, std::function<void(MeasureResult)> done) override {
        deliverFuture(waiter_, session_->measure(), deliverOn, std::move(done));
    }
    void homeUsage(quorvel::Executor& deliverOn, CancelProbe isCancelled,
                   std::function<void(std::vector<FolderUsage>)> done) override {
        // Home listings run beside the session's other work; their own waiter
        // keeps a long clean from holding their result back.
        deliverFuture(homeWaiter_, session_->homeUsage(std::move(isCancelled)), deliverOn, std::move(done));
    }
    void scanPersonal(quorvel::Executor& deliverOn, CancelProbe isCancelled,
                      std::function<void(std::vector<CleanupItem>)> done) override {
        deliverFuture(waiter_, session_->scanPersonal(std::move(isCancelled)), deliverOn, std::move(done));
    }
    CleanupApproval approve(std::vector<std::string> ids) const override { return session_->approve(std::move(ids)); }
    void clean(std::vector<std::string> ids, CleanupApproval approval, DeleteMode mode, quorvel::Executor& deliverOn,
               Progress progress, CancelProbe isCancelled, std::function<void(CleanupReport)> done) override {
        // The session reports progress on its worker; each report is posted
        // before the session returns, so ahead of the result.
        auto posted = [&deliverOn, progress = std::move(progress)](std::size_t position, const CleanupItem& item) {
            // An empty progress callback is allowed: nothing is posted for it, and the result is
            // still delivered.
            if (!progress) return;
            // The task holds its own copies of the item and callback, because it can run after
            // this call has returned and the reference has expired. The executor is held by
            // reference, so it must outlive the clean.
            deliverOn.post([progress, position, item] { progress(position, item); });
        };
        deliverFuture(waiter_,
                      session_->clean(std::move(ids), std::move(approval), mode, std::move(posted),
                                      std::move(isCancelled)),
                      deliverOn, std::move(done));
    }
    std::optional<bool> fullDiskAccess() const override { return FullDiskAccess::isGranted(session_->home()); }

private:
    std::unique_ptr<CleanupSession> session_;
    quorvel::SerialExecutor homeWaiter_;
    // Members are destroyed in reverse order, so both waiters go before session_; moving session_
    // below them would break that.
    quorvel::SerialExecutor waiter_;  // last two: drained while the session still exists
};

}  // namespace

std::unique_ptr<CleanupService> makeSessionCleanupService() {
    return makeSessionCleanupService(std::make_unique<CleanupSession>(std::make_shared<LiveFileOperations>()));
}

std::unique_ptr<CleanupService> makeSessionCleanupService(std::unique_ptr<CleanupSession> session) {
    return std::make_unique<SessionCleanupService>(std::move(session));
}

}  // namespace brenlix::app
