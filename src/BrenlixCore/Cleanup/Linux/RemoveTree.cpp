#include "BrenlixCore/Cleanup/Linux/RemoveTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/Linux/Descriptors.h"

namespace brenlix::linuxfs {

namespace {

constexpr int kMaxDepth = 512;

struct Walk {
    std::uint64_t device = 0;
    std::optional<std::uint64_t> mount;
    std::string firstError;  // set once; later failures keep the first reason

    void fail(const std::string& text) {
        if (firstError.empty()) firstError = text;
    }
};

std::vector<std::string> entryNames(int dirFd) {
    std::vector<std::string> names;
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);  // never inherited by a program started meanwhile
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// Empties the folder open at `dirFd`; `where` names it in messages.
void emptyFolder(int dirFd, const std::string& where, int depth, Walk& walk) {
    if (depth > kMaxDepth) {
        walk.fail("folders nested too deeply at " + where);
        return;
    }
    for (const std::string& name : entryNames(dirFd)) {
        const std::string path = where + "/" + name;
        struct stat st {};
        if (statEntry(dirFd, name, st) != 0) {
            if (errno != ENOENT) walk.fail(errnoText(errno) + " at " + path);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // Files, links, sockets: unlinkat never follows a link.
            if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT)
                walk.fail(errnoText(errno) + " at " + path);
            continue;
        }
        if (static_cast<std::uint64_t>(st.st_dev) != walk.device) {
            walk.fail("another file system is mounted at " + path);
            continue;
        }
        UniqueFd child(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child) {
            walk.fail(errnoText(errno) + " at " + path);
            continue;
        }
        struct stat opened {};
        if (::fstat(child.get(), &opened) != 0 || !sameEntry(identityOfStat(opened), identityOfStat(st))) {
            walk.fail("the folder changed while it was deleted at " + path);
            continue;
        }
        if (walk.mount && mountId(child.get()) != walk.mount) {
            walk.fail("another file system is mounted at " + path);
            continue;
        }
        emptyFolder(child.get(), path, depth + 1, walk);
        child = UniqueFd();
        if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            walk.fail(errnoText(errno) + " at " + path);
    }
}

}  // namespace

void removePermanently(const DeletionTarget& target) {
    CheckedEntry entry = openCheckedEntry(target, "cannot be deleted", "deleted");
    const UniqueFd& parent = entry.parent;
    const std::string& leaf = entry.leaf;
    const struct stat& st = entry.st;

    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parent.get(), leaf.c_str(), 0) != 0)
            throw FileOperationError(quoted(leaf) + " could not be deleted (" + errnoText(errno) + ")");
        return;
    }

    // A folder that is itself mounted, or has a mount inside, is another file
    // system (or would be left half deleted): refuse before anything goes.
    struct stat parentSt {};
    if (::fstat(parent.get(), &parentSt) != 0 || parentSt.st_dev != st.st_dev)
        throw FileOperationError(quoted(leaf) + " is another file system; nothing was deleted");
    for (const std::string& point : mountPoints()) {
        if (isWithinPath(point, target.realPath))
            throw FileOperationError(quoted(leaf) + " contains another file system (" + point +
                                     "); nothing was deleted");
    }

    UniqueFd folder(::openat(parent.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        if (errno == ELOOP || errno == ENOTDIR)
            throw FileOperationError(quoted(leaf) + " was replaced after it was checked; nothing was deleted");
        throw FileOperationError(quoted(leaf) + " could not be opened (" + errnoText(errno) + ")");
    }
    struct stat opened {};
    if (::fstat(folder.get(), &opened) != 0 || !sameEntry(identityOfStat(opened), target.identity))
        throw FileOperationError(quoted(leaf) + " was replaced after it was checked; nothing was deleted");

    Walk walk;
    walk.device = static_cast<std::uint64_t>(opened.st_dev);
    walk.mount = mountId(folder.get());
    if (walk.mount && mountId(parent.get()) != walk.mount)  // a bind mount of the same device
        throw FileOperationError(quoted(leaf) + " is another file system; nothing was deleted");
    emptyFolder(folder.get(), target.realPath, 1, walk);
    folder = UniqueFd();
    if (!walk.firstError.empty())
        throw FileOperationError(quoted(leaf) + " could not be deleted completely (" + walk.firstError + ")");

    struct stat last {};
    if (statEntry(parent.get(), leaf, last) != 0 || !sameEntry(identityOfStat(last), target.identity))
        throw FileOperationError(quoted(leaf) + " was replaced while it was deleted");
    if (::unlinkat(parent.get(), leaf.c_str(), AT_REMOVEDIR) != 0)
        throw FileOperationError(quoted(leaf) + " could not be deleted (" + errnoText(errno) + ")");
}

}  // namespace brenlix::linuxfs
