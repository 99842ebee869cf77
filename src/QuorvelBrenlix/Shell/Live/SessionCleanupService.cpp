/*
 * Adapts one cleanup session to the service interface, so measuring, scanning, approving and
 * cleaning all act on the same session. The long operations take an executor and callbacks and
 * hand them on, while approval and the disk access check return their answer directly. An approval
 * obtained for a set of ids is passed back in with the ids to clean.
 */
#include "QuorvelBrenlix/Shell/Live/SessionCleanupService.h"

#include "BrenlixCore/Cleanup/Linux/LiveFileOperations.h"
#include "BrenlixCore/Cleanup/SizeMeasurer.h"

namespace brenlix::app {
namespace {

class SessionCleanupService final : public CleanupService {
public:
    explicit SessionCleanupService(std::unique_ptr<CleanupSession> session) : session_(std::move(session)) {}

    void measure(quorvel::Executor& deliverOn, std::function<void(MeasureResult)> done) override {
        session_->measure(deliverOn, std::move(done));
    }
    void homeUsage(quorvel::Executor& deliverOn, CancelProbe isCancelled,
                   std::function<void(std::vector<FolderUsage>)> done) override {
        // The session takes the callback before the cancel probe, the reverse of this interface.
        session_->homeUsage(deliverOn, std::move(done), std::move(isCancelled));
    }
    void scanPersonal(quorvel::Executor& deliverOn, CancelProbe isCancelled,
                      std::function<void(std::vector<CleanupItem>)> done) override {
        session_->scanPersonal(deliverOn, std::move(done), std::move(isCancelled));
    }
    CleanupApproval approve(std::vector<std::string> ids) const override { return session_->approve(std::move(ids)); }
    void clean(std::vector<std::string> ids, CleanupApproval approval, DeleteMode mode, quorvel::Executor& deliverOn,
               Progress progress, CancelProbe isCancelled, std::function<void(CleanupReport)> done) override {
        // The session posts each progress call on `deliverOn` ahead of the result.
        session_->clean(std::move(ids), std::move(approval), mode, deliverOn, std::move(done), std::move(progress),
                        std::move(isCancelled));
    }
    // Asked again on each call and not cached here, so a changed answer shows at the next call.
    std::optional<bool> fullDiskAccess() const override { return FullDiskAccess::isGranted(session_->home()); }

private:
    std::unique_ptr<CleanupSession> session_;
};

}  // namespace

std::unique_ptr<CleanupService> makeSessionCleanupService() {
    // The file operations are held by shared pointer, the session by this service alone.
    return makeSessionCleanupService(std::make_unique<CleanupSession>(std::make_shared<LiveFileOperations>()));
}

std::unique_ptr<CleanupService> makeSessionCleanupService(std::unique_ptr<CleanupSession> session) {
    return std::make_unique<SessionCleanupService>(std::move(session));
}

}  // namespace brenlix::app
