#include "QuorvelSuite/HostLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/Log.h"
#include "Foundation/PathText.h"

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
    path = fs::path(quorvel::pathtext::standardized(path.native()));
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
    return std::string("cannot ") + what + " " + path + ": errno " + std::to_string(error) + "; retrying every 5 s";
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
    std::vector<quorvel::linuxio::UniqueFd> fds;  // distinct descriptors, in locking order
    std::vector<Locked> locked;                   // every path held so far, with its descriptor
    bool held = false;
    bool cancelled = false;

    // Held while the callback is posted and while it runs, so that once the
    // owner's destructor has it, nothing is posted or called any more.
    // Recursive: the callback may release or drop its own lock.
    std::recursive_mutex deliveryMutex;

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
        std::vector<quorvel::linuxio::UniqueFd> closing;
        {
            std::lock_guard lock(mutex);
            cancelled = true;
            held = false;
            closing.swap(fds);
            locked.clear();
        }
        wake.notify_all();
        // Closing drops the locks.
        closing.clear();
    }

    // Opens and locks one file. Returns the descriptor holding its lock (or
    // the one already holding it, for a second spelling of a file this
    // thread has locked), nothing once released.
    std::optional<int> waitForLock(const std::string& path, const std::vector<FileId>& mine,
                                   std::chrono::milliseconds interval, const HostLockHooks& hooks, bool& isNew) {
        namespace io = quorvel::linuxio;
        if (isCancelled()) return std::nullopt;
        bool loggedOpen = false;
        bool loggedLock = false;
        const auto retry = [&](bool& logged, const char* what, int error) {
            if (!logged) {
                logged = true;
                log().error(retryMessage(what, path, error));
            }
            if (hooks.retrying) hooks.retrying(path);
            return sleepUnlessCancelled(interval);
        };
        for (;;) {
            const int opened = io::openAt(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
            if (opened < 0) {
                if (retry(loggedOpen, "open", -opened)) return std::nullopt;
                continue;
            }
            io::UniqueFd fd(opened);
            if (hooks.opened) hooks.opened(path);
            // flock locks belong to the open file: locking one file through a
            // second descriptor would wait on this process's own lock forever.
            struct stat status {};
            if (::fstat(fd.get(), &status) == 0) {
                for (const FileId& id : mine) {
                    if (id.device == status.st_dev && id.inode == status.st_ino) {
                        isNew = false;
                        return id.fd;
                    }
                }
            }
            int result;
            do {
                result = ::flock(fd.get(), LOCK_EX);
            } while (result != 0 && errno == EINTR);
            if (result != 0) {
                const int error = errno;
                fd.reset();
                if (retry(loggedLock, "lock", error)) return std::nullopt;
                continue;
            }
            if (isSameFile(fd.get(), path)) {
                isNew = true;
                return fd.release();
            }
            // Deleted or replaced while this process waited: the other apps
            // will open the new file, so lock that one instead, at once.
            fd.reset();
            if (isCancelled()) return std::nullopt;
        }
    }

    void run(const std::vector<std::string>& paths, std::chrono::milliseconds interval, const HostLockHooks& hooks,
             quorvel::Executor& deliverOn, std::function<void()> onAcquire, const std::shared_ptr<Shared>& self) {
        std::vector<FileId> mine;
        for (const std::string& path : paths) {
            bool isNew = false;
            std::optional<int> fd = waitForLock(path, mine, interval, hooks, isNew);
            if (!fd) return;
            quorvel::linuxio::UniqueFd opened(isNew ? *fd : -1);  // a newly opened file's, until kept
            std::lock_guard lock(mutex);
            if (cancelled) return;
            if (isNew) {
                struct stat status {};
                ::fstat(*fd, &status);
                mine.push_back({status.st_dev, status.st_ino, *fd});
                fds.push_back(std::move(opened));
            }
            locked.push_back({*fd, path});
        }
        std::lock_guard delivery(deliveryMutex);
        {
            std::lock_guard lock(mutex);
            if (cancelled) return;
            held = true;
        }
        deliverOn.post([self, callback = std::move(onAcquire)] {
            std::lock_guard delivering(self->deliveryMutex);
            {
                std::lock_guard lock(self->mutex);
                if (self->cancelled) return;
            }
            if (callback) callback();
        });
    }
};

HostLock::HostLock(std::vector<std::string> urls, std::chrono::milliseconds retryInterval, HostLockHooks hooks)
        : retryInterval_(retryInterval), hooks_(std::move(hooks)), shared_(std::make_shared<Shared>()) {
    for (const std::string& url : urls) urls_.push_back(standardized(url));
    std::sort(urls_.begin(), urls_.end());
    urls_.erase(std::unique(urls_.begin(), urls_.end()), urls_.end());
}

HostLock::HostLock(std::string url) : HostLock(std::vector<std::string>{std::move(url)}) {}

HostLock::~HostLock() {
    shared_->releaseAll();
    // Waits for a post or a callback in flight; a callback that drops its own
    // lock holds the mutex already (it is recursive).
    std::lock_guard wait(shared_->deliveryMutex);
}

bool HostLock::isHeld() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->held;
}

void HostLock::start(std::function<void()> onAcquire) {
    static quorvel::InlineExecutor onTheLockThread;
    start(onTheLockThread, std::move(onAcquire));
}

void HostLock::start(quorvel::Executor& deliverOn, std::function<void()> onAcquire) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->started) return;
        shared_->started = true;
        if (urls_.empty()) return;
    }
    std::thread thread([shared = shared_, paths = urls_, interval = retryInterval_, hooks = hooks_,
                        executor = &deliverOn, callback = std::move(onAcquire)]() mutable {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), threadNice);
        shared->run(paths, interval, hooks, *executor, std::move(callback), shared);
    });
    // Named here, so the name is in place once start() returns.
    ::pthread_setname_np(thread.native_handle(), threadName);
    // The thread may block in flock for as long as another app runs; it
    // keeps the shared state alive and ends on its own once released.
    thread.detach();
}

void HostLock::release() {
    shared_->releaseAll();
}

bool HostLock::check() {
    struct Copy {
        quorvel::linuxio::UniqueFd fd;
        std::string path;
    };
    std::vector<Copy> copies;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->held) return false;
        // Duplicates, so that a concurrent release cannot let the numbers be
        // reused for other files while they are checked.
        for (const Shared::Locked& entry : shared_->locked) {
            const int copy = ::fcntl(entry.fd, F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) copies.push_back({quorvel::linuxio::UniqueFd(copy), entry.path});
        }
    }
    std::optional<std::string> lost;
    for (const Copy& entry : copies) {
        if (isGone(entry.fd.get(), entry.path)) {
            lost = entry.path;
            break;
        }
    }
    copies.clear();
    if (!lost) return isHeld();
    log().error("lock file " + *lost + " was deleted or replaced; giving up the host lock");
    release();
    return false;
}

}  // namespace quorvel::suite
