#pragma once

// What the suite kit needs of the desktop, behind small interfaces: the Linux
// adaptors live in Qt/, fakes in the tests.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Observable.h"
#include "QuorvelSuite/SuiteApp.h"

namespace quorvel::ui {

// Something that stops when dropped: a folder watch, a bus match.
class Registration {
public:
    virtual ~Registration() = default;
};

// Calls back on the main thread when entries are added, removed or renamed
// in a folder. Nothing when the folder cannot be watched.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;
    virtual std::unique_ptr<Registration> watch(const std::string& folder, std::function<void()> onChange) = 0;
};

// The suite's open request: one member asks another to open its window.
class OpenRequests {
public:
    virtual ~OpenRequests() = default;
    virtual void requestOpen(suite::SuiteApp target) = 0;
    // Calls onOpen on the main thread for requests naming `self` only.
    virtual std::unique_ptr<Registration> listen(suite::SuiteApp self, std::function<void()> onOpen) = 0;
};

// The program is about to end; the machine woke from sleep. Callbacks run on
// the main thread.
class SystemEvents {
public:
    virtual ~SystemEvents() = default;
    virtual Subscription onWillTerminate(std::function<void()> fn) = 0;
    virtual Subscription onDidWake(std::function<void()> fn) = 0;
};

// The suite's host lock (the real one is quorvel::suite::HostLock).
class HostLockHandle {
public:
    virtual ~HostLockHandle() = default;
    // Calls onAcquire once, on the lock's own thread, once every lock is held.
    virtual void start(std::function<void()> onAcquire) = 0;
    virtual bool isHeld() const = 0;
    virtual void release() = 0;
    // Whether the held locks are still the files at their paths; releases
    // them otherwise.
    virtual bool check() = 0;
};
using HostLockFactory = std::function<std::unique_ptr<HostLockHandle>(std::vector<std::string> lockFiles)>;
// Over quorvel::suite::HostLock.
HostLockFactory realHostLocks();

// The installed apps of the suite and how to start one.
class AppDirectory {
public:
    struct Entry {
        suite::SuiteApp app;
        std::string location;  // the desktop entry's path
    };
    virtual ~AppDirectory() = default;
    // In catalog order, this app included when installed.
    virtual std::vector<Entry> installed() const = 0;
    virtual void open(const Entry& entry) = 0;
};

}  // namespace quorvel::ui
