#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Executor.h"

namespace quorvel::suite {

// Points on the lock thread where tests can see what it is doing. Each is
// called on that thread and must return soon.
struct HostLockHooks {
    // A lock file was opened; flock on it comes next.
    std::function<void(const std::string& path)> opened;
    // A failure to open or lock is retried after one retry interval.
    std::function<void(const std::string& path)> retrying;
};

// The exclusive flock(2) locks on the "host.lock" files of this app's suite
// folders. Only an app that holds all of them hosts the shared interface; the
// kernel drops a dead process's locks, which is how hosting passes on.
//
// The locks are taken on a thread of the lock's own, because taking a lock
// another app holds blocks until that app lets go or exits.
class HostLock {
public:
    static constexpr std::chrono::milliseconds defaultRetryInterval{5000};

    // The paths are normalised (the folder resolved through links, the file
    // name itself never followed), de-duplicated and sorted: that order is
    // the locking order, the same in every app. Nothing is opened yet.
    explicit HostLock(std::vector<std::string> urls, std::chrono::milliseconds retryInterval = defaultRetryInterval,
                      HostLockHooks hooks = {});
    explicit HostLock(std::string url);

    // Releases: a lock nobody owns any more must not keep the suite's host
    // role. Once this returns the callback is not running and never will.
    ~HostLock();

    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

    const std::vector<std::string>& urls() const { return urls_; }

    // True once every lock is held, until release().
    bool isHeld() const;

    // Only the first call acts. Starts the waiting thread, which takes the
    // locks in order and then posts onAcquire once on `deliverOn`, where it
    // runs unless the lock was released meanwhile. With no paths it only
    // marks the lock as started. `deliverOn` must outlive this lock.
    void start(quorvel::Executor& deliverOn, std::function<void()> onAcquire);
    // The same with onAcquire called on the lock thread itself.
    void start(std::function<void()> onAcquire);

    // Gives every lock back; a thread still waiting gives up what it gets.
    // Any thread, any time, any number of times.
    void release();

    // Confirms that every held descriptor is still the file at its path. A
    // lock file deleted or replaced under the holder would let another app
    // lock the new file and host as well, so then the locks are released.
    // Returns isHeld() afterwards.
    bool check();

    struct Shared;

private:
    std::vector<std::string> urls_;
    std::chrono::milliseconds retryInterval_;
    HostLockHooks hooks_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quorvel::suite
