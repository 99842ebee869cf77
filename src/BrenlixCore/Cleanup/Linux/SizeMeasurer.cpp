#include "Cleanup/SizeMeasurer.h"

#include "Cleanup/SizingPool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace brenlix::SizeMeasurer {
namespace {

std::uint64_t allocated(const struct stat& st) { return static_cast<std::uint64_t>(st.st_blocks) * 512u; }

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

// Depth-first walk by descriptor: every entry is judged relative to its
// folder's open descriptor, so no path text is built and no link is followed.
class Walk {
public:
    Walk(dev_t device, const CancelTest& isCancelled) : device_(device), isCancelled_(isCancelled) {}

    MeasuredSize run(int directory) {
        try {
            walk(directory);
        } catch (...) {
            ++unreadable_;  // out of memory or a throwing cancel test: report what was found
            closeAll();
        }
        return MeasuredSize{bytes_, unreadable_};
    }

    ~Walk() { closeAll(); }

private:
    void closeAll() {
        for (DIR* d : stack_) ::closedir(d);
        stack_.clear();
    }

    bool shouldStop() {
        ++count_;
        if (count_ % cancelInterval != 0 || !isCancelled_) return false;
        return isCancelled_();
    }

    void walk(int directory) {
        DIR* top = ::fdopendir(directory);
        if (top == nullptr) {
            ::close(directory);
            ++unreadable_;
            return;
        }
        stack_.push_back(top);
        while (!stack_.empty()) {
            DIR* dir = stack_.back();
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                if (errno != 0) ++unreadable_;
                ::closedir(dir);
                stack_.pop_back();
                continue;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            if (shouldStop()) {
                closeAll();
                return;
            }
            const int parent = ::dirfd(dir);
            struct stat st {};
            if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished meanwhile
            if (st.st_dev != device_) continue;  // a mount point: another file system is not measured
            if (S_ISDIR(st.st_mode)) {
                bytes_ += allocated(st);
                const int child = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0) {
                    ++unreadable_;
                    continue;
                }
                struct stat opened {};
                if (::fstat(child, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
                    ::close(child);  // swapped between the two looks
                    ++unreadable_;
                    continue;
                }
                DIR* sub = ::fdopendir(child);
                if (sub == nullptr) {
                    ::close(child);
                    ++unreadable_;
                    continue;
                }
                stack_.push_back(sub);
                continue;
            }
            if (st.st_nlink > 1 && !seen_.insert(InodeKey{st.st_dev, st.st_ino}).second) continue;
            bytes_ += allocated(st);
        }
    }

    dev_t device_;
    const CancelTest& isCancelled_;
    std::vector<DIR*> stack_;
    std::unordered_set<InodeKey, InodeHash> seen_;
    std::uint64_t bytes_ = 0;
    int unreadable_ = 0;
    std::size_t count_ = 0;
};

}  // namespace

MeasuredSize allocatedSizeOf(int fd, const CancelTest& isCancelled) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return MeasuredSize{0, 1};
    if (!S_ISDIR(st.st_mode)) return MeasuredSize{allocated(st), 0};
    const int directory = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return MeasuredSize{0, 1};
    struct stat opened {};
    if (::fstat(directory, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        ::close(directory);
        return MeasuredSize{0, 1};
    }
    Walk walk(st.st_dev, isCancelled);
    return walk.run(directory);
}

MeasuredSize allocatedSize(const std::filesystem::path& path, const CancelTest& isCancelled) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return MeasuredSize{0, 1};
    const MeasuredSize size = allocatedSizeOf(fd, isCancelled);
    ::close(fd);
    return size;
}

std::optional<MeasuredSize> allocatedSizeChecked(const std::string& realPath, const FileIdentity& expected,
                                                 const CancelTest& isCancelled) {
    const int fd = openWithoutLinks(realPath, O_PATH);
    if (fd < 0) return std::nullopt;
    const std::optional<FileIdentity> found = identityOf(fd);
    if (!found || !found->sameObject(expected)) {
        ::close(fd);
        return std::nullopt;
    }
    const MeasuredSize size = allocatedSizeOf(fd, isCancelled);
    ::close(fd);
    return size;
}

std::vector<MeasuredSize> allocatedSizes(const std::vector<std::filesystem::path>& paths,
                                         const CancelTest& isCancelled, std::size_t maxThreads) {
    std::vector<MeasuredSize> results(paths.size(), MeasuredSize{0, 1});
    runBounded(
        paths.size(), maxThreads, [&](std::size_t i) { results[i] = allocatedSize(paths[i], isCancelled); },
        [&](std::size_t i) { results[i] = MeasuredSize{0, 1}; });
    return results;
}

}  // namespace brenlix::SizeMeasurer
