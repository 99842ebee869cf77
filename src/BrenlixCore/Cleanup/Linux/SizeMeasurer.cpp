#include "BrenlixCore/Cleanup/SizeMeasurer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BrenlixCore/Cleanup/Linux/Descriptors.h"
#include "BrenlixCore/Cleanup/Linux/OpenWithoutLinks.h"
#include "BrenlixCore/Cleanup/SizingPool.h"

namespace brenlix::SizeMeasurer {

using linuxfs::UniqueFd;

namespace {

std::uint64_t allocated(const struct stat& st) {
    return static_cast<std::uint64_t>(st.st_blocks) * 512u;
}

struct InodeKey {
    dev_t device;
    ino_t inode;
    bool operator==(const InodeKey&) const = default;
};
struct InodeHash {
    std::size_t operator()(const InodeKey& k) const noexcept {
        return std::hash<unsigned long long>()(static_cast<unsigned long long>(k.inode) * 1000003ull ^
                                               static_cast<unsigned long long>(k.device));
    }
};

// The folders one worker has open, deepest last, each listed straight from
// getdents64 into a buffer that is kept for the next folder at that depth
// (no stream to make, check and free per folder).
class OpenFolders {
public:
    bool empty() const { return depth_ == 0; }
    int top() const { return levels_[depth_ - 1].fd.get(); }

    void push(UniqueFd fd) {
        if (depth_ == levels_.size()) levels_.emplace_back();
        Level& level = levels_[depth_];
        if (level.buffer.empty()) level.buffer.resize(bufferSize);
        level.fd = std::move(fd);
        level.at = level.end = 0;
        ++depth_;
    }

    void pop() { levels_[--depth_].fd.reset(); }

    // The next entry of the deepest folder; nothing at its end, with `error`
    // set when the listing failed.
    const struct dirent64* next(bool& error) {
        Level& level = levels_[depth_ - 1];
        error = false;
        if (level.at >= level.end) {
            const ssize_t n = ::getdents64(level.fd.get(), level.buffer.data(), level.buffer.size());
            if (n <= 0) {
                error = n < 0;
                return nullptr;
            }
            level.at = 0;
            level.end = static_cast<std::size_t>(n);
        }
        const auto* entry = reinterpret_cast<const struct dirent64*>(level.buffer.data() + level.at);
        level.at += entry->d_reclen;
        return entry;
    }

    void clear() {
        while (!empty()) pop();
    }

private:
    static constexpr std::size_t bufferSize = 32 * 1024;
    struct Level {
        UniqueFd fd;
        std::vector<char> buffer;
        std::size_t at = 0;
        std::size_t end = 0;
    };
    std::vector<Level> levels_;
    std::size_t depth_ = 0;
};

// Helper threads that walks may borrow, shared by the whole process, so
// that several items measured at once still use a bounded number of threads.
class HelperBudget {
public:
    static HelperBudget& shared() {
        static HelperBudget budget(defaultSizingWidth() > 1 ? static_cast<int>(defaultSizingWidth()) - 1 : 0);
        return budget;
    }
    // Grants what is left, up to the wish, without waiting: with 3 free, a wish for 7 gets 3 and
    // the next one gets 0. A failed exchange reloads left, so the grant is worked out again. Zero
    // or negative wishes get 0. The caller owes the same count to give.
    int take(int wanted) {
        int left = free_.load();
        while (true) {
            const int granted = std::min(left, wanted);
            if (granted <= 0) return 0;
            if (free_.compare_exchange_weak(left, left - granted)) return granted;
        }
    }
    void give(int count) { free_.fetch_add(count); }

private:
    explicit HelperBudget(int size) : free_(size) {}
    std::atomic<int> free_;
};

// Walk by descriptor: every entry is judged relative to its folder's open
// descriptor, so no path text is built and no link is followed. Folders are
// shared through a stack that idle helpers take from, kept a few folders
// deep; each worker otherwise goes depth first on its own.
class Walk {
public:
    Walk(dev_t device, std::optional<std::uint64_t> mount, const CancelTest& isCancelled)
            : device_(device), mount_(mount), isCancelled_(isCancelled) {}

    // Bytes of files with links outside the walk: counted once, but a
    // removal of the tree would not free them. Valid after run().
    std::uint64_t heldElsewhere() const {
        std::uint64_t bytes = 0;
        for (const auto& [key, linked] : seen_)
            if (linked.seen < linked.links) bytes += linked.bytes;
        return bytes;
    }

    MeasuredSize run(UniqueFd directory, int helpersWanted) {
        pending_ = 1;
        try {
            queue_.push_back(std::move(directory));
        } catch (...) {
            return MeasuredSize{0, 1};
        }
        const int helpers = HelperBudget::shared().take(helpersWanted);
        parallel_ = helpers > 0;  // set before any helper reads it
        frontier_ = 2 * static_cast<std::size_t>(helpers + 1);
        std::vector<std::thread> threads;
        for (int i = 0; i < helpers; ++i) {
            try {
                threads.emplace_back([this] { work(); });
            } catch (...) {
                break;
            }
        }
        if (helpers > static_cast<int>(threads.size()))
            HelperBudget::shared().give(helpers - static_cast<int>(threads.size()));
        work();
        for (std::thread& t : threads) t.join();
        if (!threads.empty()) HelperBudget::shared().give(static_cast<int>(threads.size()));
        queue_.clear();  // left over after a cancel
        return MeasuredSize{bytes_.load(), unreadable_.load()};
    }

private:
    void work() noexcept {
        OpenFolders folders;
        while (true) {
            UniqueFd fd;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++waiting_;
                wake_.wait(lock, [&] { return !queue_.empty() || pending_ == 0 || stop_.load(); });
                --waiting_;
                if (stop_.load() || queue_.empty()) return;
                fd = std::move(queue_.back());
                queue_.pop_back();
                queued_.store(queue_.size(), std::memory_order_relaxed);
            }
            Totals totals;
            walkFrom(std::move(fd), totals, folders);
            bytes_.fetch_add(totals.bytes);
            unreadable_.fetch_add(totals.unreadable);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) wake_.notify_all();
        }
    }

    static constexpr std::size_t countBatch = 16;

    struct Totals {
        std::uint64_t bytes = 0;
        int unreadable = 0;
        std::size_t uncounted = 0;  // entries not yet added to count_
    };

    void stopAll() {
        stop_.store(true);
        // Taking the lock closes the gap between a waiter testing stop_ and falling asleep;
        // without it the wake-up could be missed and run would hang in join.
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }

    // Counts the entry; true when the walk must stop before reading it.
    // Workers add their entries to the walk's count in small batches (one
    // shared counter touched per entry slowed every worker); the cancel test
    // is asked each time the count passes a multiple of cancelInterval.
    bool shouldStop(Totals& totals) {
        if (stop_.load(std::memory_order_relaxed)) return true;
        if (++totals.uncounted < countBatch) return false;
        return countAndAsk(totals);
    }

    // Adds the worker's uncounted entries to the walk's count; when that
    // passed a multiple of cancelInterval, asks the cancel test (true: stop).
    bool countAndAsk(Totals& totals) {
        const std::size_t entries = std::exchange(totals.uncounted, 0);
        const std::size_t before = count_.fetch_add(entries, std::memory_order_relaxed);
        if ((before + entries) / cancelInterval == before / cancelInterval || !isCancelled_) return false;
        if (stop_.load() || !isCancelled_()) return false;
        stopAll();
        return true;
    }

    bool firstLink(const struct stat& st) {
        std::lock_guard<std::mutex> lock(linksMutex_);
        const auto [it, inserted] =
            seen_.try_emplace(InodeKey{st.st_dev, st.st_ino}, Linked{st.st_nlink, 0, allocated(st)});
        ++it->second.seen;
        return inserted;
    }

    // Shares a verified folder: with an idle helper when one waits, or on
    // the shared queue while that holds fewer than two folders per worker, so
    // that a worker that runs out finds work at once instead of waiting until
    // another is back at a folder worth sharing. `fd` stays the caller's when
    // it is not shared.
    bool handOver(UniqueFd& fd) {
        if (!parallel_) return false;
        if (waiting_.load(std::memory_order_relaxed) == 0 && queued_.load(std::memory_order_relaxed) >= frontier_)
            return false;
        try {
            std::lock_guard<std::mutex> lock(mutex_);
            if (waiting_ == 0 && queue_.size() >= frontier_) return false;
            queue_.push_back(std::move(fd));
            queued_.store(queue_.size(), std::memory_order_relaxed);
            ++pending_;
            if (waiting_ > 0) wake_.notify_one();
            return true;
        } catch (...) {
            return false;  // the caller walks it itself
        }
    }

    // A folder opened without following links, judged on its descriptor:
    // skipped on another device or mount, else counted and walked.
    void enterOpened(UniqueFd child, OpenFolders& stack, Totals& totals) {
        struct statx sx {};
        unsigned mask = STATX_TYPE | STATX_BLOCKS | STATX_NLINK | STATX_SIZE;
#ifdef STATX_MNT_ID
        if (mount_) mask |= STATX_MNT_ID;
#endif
        if (::statx(child.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, mask, &sx) != 0 ||
            (sx.stx_mask & (STATX_TYPE | STATX_BLOCKS)) != (STATX_TYPE | STATX_BLOCKS) || !S_ISDIR(sx.stx_mode)) {
            ++totals.unreadable;
            return;
        }
        if (::makedev(sx.stx_dev_major, sx.stx_dev_minor) != device_) return;  // a mount point
#ifdef STATX_MNT_ID
        if (mount_ && (!(sx.stx_mask & STATX_MNT_ID) || sx.stx_mnt_id != *mount_)) return;  // a bind mount
#else
        if (mount_ && linuxfs::mountId(child.get()) != mount_) return;
#endif
        totals.bytes += sx.stx_blocks * 512u;
        const bool sizeKnown = (sx.stx_mask & (STATX_NLINK | STATX_SIZE)) == (STATX_NLINK | STATX_SIZE);
        descend(std::move(child), stack, !sizeKnown || worthSharing(sx.stx_nlink, sx.stx_size));
    }

    // Whether a folder is worth waking a helper for. Where folders count
    // their subfolders in their links (two: none), a small folder without
    // any is walked sooner than a helper wakes and warms up to it; handing
    // over every such leaf at the end of a walk cost more CPU than it saved
    // time. File systems that report one link for folders say nothing.
    static bool worthSharing(std::uint64_t links, std::uint64_t size) {
        return links != 2 || size > smallLeafBytes;
    }
    static constexpr std::uint64_t smallLeafBytes = 64 * 1024;

    // Walks an opened, counted folder: shared when it is worth it and
    // wanted, else next on this worker's own stack.
    void descend(UniqueFd child, OpenFolders& stack, bool share) {
        if (share && handOver(child)) return;
        stack.push(std::move(child));
    }

    // `stack` is the worker's own, empty on entry and on return; its buffers
    // serve every folder the worker walks.
    void walkFrom(UniqueFd directory, Totals& totals, OpenFolders& stack) noexcept {
        try {
            stack.push(std::move(directory));
            while (!stack.empty()) {
                bool failed = false;
                const struct dirent64* entry = stack.next(failed);
                if (entry == nullptr) {
                    if (failed) ++totals.unreadable;
                    stack.pop();
                    continue;
                }
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                if (shouldStop(totals)) break;
                const int parent = stack.top();
                // A folder as the listing says: opened at once and measured on
                // its descriptor, one look instead of three. Anything else, or
                // a folder that does not open, takes the general road below.
                if (entry->d_type == DT_DIR) {
                    UniqueFd child(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                    if (child) {
                        enterOpened(std::move(child), stack, totals);
                        continue;
                    }
                }
                struct stat st {};
                if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished meanwhile
                if (st.st_dev != device_) continue;  // a mount point: another file system is not measured
                if (S_ISDIR(st.st_mode)) {
                    UniqueFd child(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                    if (!child) {
                        totals.bytes += allocated(st);
                        ++totals.unreadable;
                        continue;
                    }
                    struct stat opened {};
                    if (::fstat(child.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
                        opened.st_dev != st.st_dev) {
                        totals.bytes += allocated(st);  // swapped between the two looks
                        ++totals.unreadable;
                        continue;
                    }
                    // A bind mount: another mount, like another device.
                    if (mount_ && linuxfs::mountId(child.get()) != mount_) continue;
                    totals.bytes += allocated(st);
                    descend(std::move(child), stack,
                            worthSharing(opened.st_nlink, static_cast<std::uint64_t>(opened.st_size)));
                    continue;
                }
                if (st.st_nlink > 1 && !firstLink(st)) continue;
                totals.bytes += allocated(st);
            }
            // The rest of this worker's count, so that a multiple it passes
            // still reaches the cancel test.
            countAndAsk(totals);
        } catch (...) {
            ++totals.unreadable;  // out of memory or a throwing cancel test: keep what was found
            stopAll();
        }
        stack.clear();
    }

    const dev_t device_;
    const std::optional<std::uint64_t> mount_;
    const CancelTest& isCancelled_;
    bool parallel_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<UniqueFd> queue_;
    std::size_t pending_ = 0;
    std::size_t frontier_ = 0;            // queue length below which folders are shared unasked
    std::atomic<std::size_t> queued_{0};  // the queue's length, for a look without the lock
    std::atomic<int> waiting_{0};
    // Read with every entry by every worker: kept off the lines that the
    // waiting, the handing over and the count write, so that it stays in
    // each worker's cache until a stop.
    alignas(64) std::atomic<bool> stop_{false};
    alignas(64) std::atomic<std::size_t> count_{0};  // entries met by all workers, for the cancel test

    struct Linked {
        nlink_t links;
        nlink_t seen;
        std::uint64_t bytes;
    };
    alignas(64) std::mutex linksMutex_;
    std::unordered_map<InodeKey, Linked, InodeHash> seen_;

    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<int> unreadable_{0};
};

}  // namespace

MeasuredSize allocatedSizeOf(int fd, const CancelTest& isCancelled, std::uint64_t* freeable) {
    if (freeable) *freeable = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return MeasuredSize{0, 1};
    if (!S_ISDIR(st.st_mode)) {
        if (freeable && st.st_nlink <= 1) *freeable = allocated(st);
        return MeasuredSize{allocated(st), 0};
    }
    UniqueFd directory(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return MeasuredSize{0, 1};
    struct stat opened {};
    if (::fstat(directory.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
        return MeasuredSize{0, 1};
    Walk walk(st.st_dev, linuxfs::mountId(directory.get()), isCancelled);
    const MeasuredSize size = walk.run(std::move(directory), static_cast<int>(defaultSizingWidth()) - 1);
    if (freeable) {
        const std::uint64_t elsewhere = walk.heldElsewhere();
        *freeable = size.bytes > elsewhere ? size.bytes - elsewhere : 0;
    }
    return size;
}

MeasuredSize allocatedSize(const std::filesystem::path& path, const CancelTest& isCancelled,
                           std::optional<FileIdentity>* measured) {
    const UniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return MeasuredSize{0, 1};
    if (measured) *measured = identityOf(fd.get());
    return allocatedSizeOf(fd.get(), isCancelled);
}

std::optional<MeasuredSize> allocatedSizeChecked(const std::string& realPath, const FileIdentity& expected,
                                                 const CancelTest& isCancelled) {
    const UniqueFd fd(openWithoutLinks(realPath, O_PATH));
    if (!fd) return std::nullopt;
    const std::optional<FileIdentity> found = identityOf(fd.get());
    if (!found || !found->sameObject(expected)) return std::nullopt;
    return allocatedSizeOf(fd.get(), isCancelled);
}

std::optional<MeasuredSize> allocatedSizeOfEntry(const CheckedEntry& entry, const CancelTest& isCancelled,
                                                 std::uint64_t* freeable) {
    const UniqueFd fd(::openat(entry.parent(), entry.leaf().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::nullopt;
    const std::optional<FileIdentity> found = identityOf(fd.get());
    if (!found || !found->sameObject(entry.identity())) return std::nullopt;
    return allocatedSizeOf(fd.get(), isCancelled, freeable);
}

std::vector<MeasuredSize> allocatedSizes(const std::vector<std::filesystem::path>& paths, const CancelTest& isCancelled,
                                         std::size_t maxThreads, std::vector<std::optional<FileIdentity>>* measured) {
    std::vector<MeasuredSize> results(paths.size(), MeasuredSize{0, 1});
    if (measured) measured->assign(paths.size(), std::nullopt);
    runBounded(
        paths.size(), maxThreads,
        [&](std::size_t i) { results[i] = allocatedSize(paths[i], isCancelled, measured ? &(*measured)[i] : nullptr); },
        [&](std::size_t i) {
            results[i] = MeasuredSize{0, 1};
        });
    return results;
}

}  // namespace brenlix::SizeMeasurer
