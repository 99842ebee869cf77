/*
 * Adapts the suite's HostLock to the HostLockHandle interface by plain forwarding, and supplies
 * the factory that makes a separate lock for each list of files it is called with.
 */
#include "QuorvelUI/Desktop.h"

#include "QuorvelSuite/HostLock.h"

namespace quorvel::ui {
namespace {

class RealHostLock final : public HostLockHandle {
public:
    explicit RealHostLock(std::vector<std::string> files) : lock_(std::move(files)) {}
    void start(std::function<void()> onAcquire) override { lock_.start(std::move(onAcquire)); }
    bool isHeld() const override { return lock_.isHeld(); }
    void release() override { lock_.release(); }
    bool check() override { return lock_.check(); }

private:
    suite::HostLock lock_;
};

}  // namespace

HostLockFactory realHostLocks() {
    // Captures nothing, so the factory can be copied and called at any time.
    return [](std::vector<std::string> files) -> std::unique_ptr<HostLockHandle> {
        return std::make_unique<RealHostLock>(std::move(files));
    };
}

}  // namespace quorvel::ui
