#include "QuorvelSuite/HostLock.h"

#include "Foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvel::suite {

namespace {

const quorvel::Logger& log() {
    static const quorvel::Logger logger("com.quorvel.kit", "suite.lock");
    return logger;
}

// Linux allows 15 characters for a thread name.
constexpr const char* threadName = "QuorvelHostLock";
// A background thread of low importance: it mostly sleeps or blocks in flock.
constexpr int threadNice = 10;

std::string standardized(const std::string& raw) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path(raw);
    if (path.is_relative()) {
        fs::path absolute = fs::absolute(path, error);
        if (!error) path = absolute;
    }
    path = path.lexically_normal();
    if (!path.has_filename()) return path.string();
    // The folder is resolved through links so that two spellings of one
    // folder give one path in every app; the lock file itself is never
    // followed (it is opened with O_NOFOLLOW).
    fs::path parent = fs::weakly_canonical(path.parent_path(), error);
    if (error) return path.string();
    return (parent / path.filename()).string();
}

struct FileId {
    dev_t device;
    ino_t inode;
    int fd;
};

bool isSameFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0) return false;
    if (::lstat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Known to be deleted or replaced; a check that cannot be made now (a
// transient error) is no proof and keeps the lock.
bool isGone(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0) return false;
    if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT || errno == ENOTDIR;
    return open.st_dev != named.st_dev || open.st_ino != named.st_ino;
}

std::string retryMessage(const char* what, const std::string& path, int error) {
    return std::string("cannot ") + what + " " + path + ": errno " + std::to_string(error) +
           "; retrying every 5 s";
}

}  // namespace

struct HostLock::Shared {
    struct Locked {
        int fd;
        std::string path;
    };

    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    std::vector<int> fds;         // distinct descriptors, in locking order
    std::vector<Locked> locked;   // every path held so far, with its descriptor
    bool held = false;
    bool cancelled = false;

    // Serialises the callback with the owner's destructor.
    std::mutex callbackMutex;
    std::thread::id threadId;

    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    // Sleeps one retry interval unless released meanwhile; true when released.
    bool sleepUnlessCancelled(std::chrono::milliseconds interval) {
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, interval, [this] { return cancelled; });
    }

    void releaseAll() {
        std::vector<int> closing;
        {
            std::lock_guard lock(mutex);
            cancelled = true;
            held = false;
            closing.swap(fds);
            locked.clear();
        }
        wake.notify_all();
        for (int fd : closing) ::close(fd);
    }

    // Opens and locks one file. Returns the descriptor holding its lock (or
    // the one already holding it, for a second spelling of a file this
    // thread has locked), nothing once released.
    std::optional<int> waitForLock(const std::string& path, const std::vector<FileId>& mine,
                                   std::chrono::milliseconds interval, bool& isNew) {
        if (isCancelled()) return std::nullopt;
        bool loggedOpen = false;
        bool loggedLock = false;
        for (;;) {
            int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                int error = errno;
                if (!loggedOpen) {
                    loggedOpen = true;
                    log().error(retryMessage("open", path, error));
                }
                if (sleepUnlessCancelled(interval)) return std::nullopt;
                continue;
            }
            // flock locks belong to the open file: locking one file through a
            // second descriptor would wait on this process's own lock forever.
            struct stat status {};
            if (::fstat(fd, &status) == 0) {
                for (const FileId& id : mine) {
                    if (id.device == status.st_dev && id.inode == status.st_ino) {
                        ::close(fd);
                        isNew = false;
                        return id.fd;
                    }
                }
            }
            int result;
            do {
                result = ::flock(fd, LOCK_EX);
            } while (result != 0 && errno == EINTR);
            if (result == 0) {
                if (isSameFile(fd, path)) {
                    isNew = true;
                    return fd;
                }
                // Deleted or replaced while this process waited: the other
                // apps will open the new file, so lock that one instead.
                ::close(fd);
            } else {
                int error = errno;
                ::close(fd);
                if (!loggedLock) {
                    loggedLock = true;
                    log().error(retryMessage("lock", path, error));
                }
                if (sleepUnlessCancelled(interval)) return std::nullopt;
                continue;
            }
            if (isCancelled()) return std::nullopt;
        }
    }

    void run(const std::vector<std::string>& paths, std::chrono::milliseconds interval,
             const std::function<void()>& onAcquire) {
        std::vector<FileId> mine;
        for (const std::string& path : paths) {
            bool isNew = false;
            std::optional<int> fd = waitForLock(path, mine, interval, isNew);
            if (!fd) return;
            std::lock_guard lock(mutex);
            if (cancelled) {
                if (isNew) ::close(*fd);
                return;
            }
            if (isNew) {
                struct stat status {};
                ::fstat(*fd, &status);
                mine.push_back({status.st_dev, status.st_ino, *fd});
                fds.push_back(*fd);
            }
            locked.push_back({*fd, path});
        }
        std::lock_guard callbackLock(callbackMutex);
        {
            std::lock_guard lock(mutex);
            if (cancelled) return;
            held = true;
        }
        if (onAcquire) onAcquire();
    }
};

HostLock::HostLock(std::vector<std::string> urls, std::chrono::milliseconds retryInterval)
    : retryInterval_(retryInterval), shared_(std::make_shared<Shared>()) {
    for (const std::string& url : urls) urls_.push_back(standardized(url));
    std::sort(urls_.begin(), urls_.end());
    urls_.erase(std::unique(urls_.begin(), urls_.end()), urls_.end());
}

HostLock::HostLock(std::string url) : HostLock(std::vector<std::string>{std::move(url)}) {}

HostLock::~HostLock() {
    shared_->releaseAll();
    // Wait for a callback in flight, unless it is the callback itself that
    // drops the last owner.
    std::thread::id thread;
    {
        std::lock_guard lock(shared_->mutex);
        thread = shared_->threadId;
    }
    if (thread != std::this_thread::get_id()) std::lock_guard wait(shared_->callbackMutex);
}

bool HostLock::isHeld() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->held;
}

void HostLock::start(std::function<void()> onAcquire) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->started) return;
        shared_->started = true;
        if (urls_.empty()) return;
    }
    std::thread thread([shared = shared_, paths = urls_, interval = retryInterval_,
                        callback = std::move(onAcquire)] {
        {
            std::lock_guard lock(shared->mutex);
            shared->threadId = std::this_thread::get_id();
        }
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), threadNice);
        shared->run(paths, interval, callback);
    });
    // Named here, so the name is in place once start() returns.
    ::pthread_setname_np(thread.native_handle(), threadName);
    // The thread may block in flock for as long as another app runs; it
    // keeps the shared state alive and ends on its own once released.
    thread.detach();
}

void HostLock::release() { shared_->releaseAll(); }

bool HostLock::check() {
    std::vector<Shared::Locked> copies;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->held) return false;
        // Duplicates, so that a concurrent release cannot let the numbers be
        // reused for other files while they are checked.
        for (const Shared::Locked& entry : shared_->locked) {
            int copy = ::fcntl(entry.fd, F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) copies.push_back({copy, entry.path});
        }
    }
    std::optional<std::string> lost;
    for (const Shared::Locked& entry : copies) {
        if (!lost && isGone(entry.fd, entry.path)) lost = entry.path;
        ::close(entry.fd);
    }
    if (!lost) return isHeld();
    log().error("lock file " + *lost + " was deleted or replaced; giving up the host lock");
    release();
    return false;
}

}  // namespace quorvel::suite
