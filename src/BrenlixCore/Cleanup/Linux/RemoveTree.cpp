#include "BrenlixCore/Cleanup/Linux/RemoveTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/Linux/Descriptors.h"
#include "BrenlixCore/Util/ByteFormat.h"

namespace brenlix::linuxfs {

namespace {

// The item itself is level 1, so level 512 is still emptied and level 513 is refused. This bounds
// both the recursion and the descriptors held open, one per level.
constexpr int kMaxDepth = 512;

struct Walk {
    std::uint64_t device = 0;
    std::optional<std::uint64_t> mount;
    std::string firstError;   // set once; later failures keep the first reason
    std::uint64_t freed = 0;  // allocated bytes of what was removed
    const OperationMoment* moment = nullptr;

    void fail(const std::string& text) {
        if (firstError.empty()) firstError = text;
    }
};

std::uint64_t allocated(const struct stat& st) {
    return static_cast<std::uint64_t>(st.st_blocks) * 512u;
}

// After an unlink or rmdir by name: whether it removed the object held at
// `fd`, whose link count was `linksBefore` when it was verified. A network
// file system may answer a removed object's descriptor with ESTALE.
bool removedHeld(int fd, nlink_t linksBefore, bool folder) {
    struct stat after {};
    if (::fstat(fd, &after) != 0) return errno == ESTALE;
    return folder ? after.st_nlink == 0 : after.st_nlink + 1 == linksBefore;
}

std::vector<std::string> entryNames(int dirFd, Walk& walk, const std::string& where) {
    std::vector<quorvel::linuxio::DirEntry> entries;
    std::vector<std::string> names;
    if (const int result = quorvel::linuxio::listEntries(dirFd, entries); result < 0) {
        walk.fail(errnoText(-result) + " at " + where);
        return names;
    }
    for (auto& entry : entries) names.push_back(std::move(entry.name));
    return names;
}

// Empties the folder open at `dirFd`; `where` names it in messages.
void emptyFolder(int dirFd, const std::string& where, int depth, Walk& walk) {
    if (depth > kMaxDepth) {
        walk.fail("folders nested too deeply at " + where);
        return;
    }
    for (const std::string& name : entryNames(dirFd, walk, where)) {
        const std::string path = where + "/" + name;
        struct stat st {};
        if (statEntry(dirFd, name, st) != 0) {
            if (errno != ENOENT) walk.fail(errnoText(errno) + " at " + path);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // Files, links, sockets: unlinkat never follows a link.
            if (::unlinkat(dirFd, name.c_str(), 0) == 0)
                walk.freed += st.st_nlink <= 1 ? allocated(st) : 0;
            else if (errno != ENOENT)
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
        if (walk.moment) announce(*walk.moment, "before-remove-inside");
        if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
            if (errno != ENOENT) walk.fail(errnoText(errno) + " at " + path);
            continue;
        }
        // The rmdir went by name: only a folder whose last link is gone was
        // the emptied one.
        if (removedHeld(child.get(), st.st_nlink, true))
            walk.freed += allocated(st);
        else
            walk.fail("another folder was removed in place of " + path);
    }
}

}  // namespace

namespace {

// Moves the entry at `leaf` to a private name in the same folder; the name.
std::string moveAside(int parent, const std::string& leaf) {
    // A clash of private names just leads to another try, up to 16; any other error ends it at
    // once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string staging = privateName("removing");
        if (::renameat2(parent, leaf.c_str(), parent, staging.c_str(), RENAME_NOREPLACE) == 0) return staging;
        if (errno != EEXIST)
            throw FileOperationError(quoted(leaf) + " could not be deleted (" + errnoText(errno) + ")");
    }
    throw FileOperationError(quoted(leaf) + " could not be deleted (no free private name)");
}

// Puts what sits at `staging` back at `leaf`; the text that says how it went.
std::string putBack(int parent, const std::string& staging, const std::string& leaf) {
    // Never replaces: an entry that has appeared at the old name stays, and the returned text
    // tells the user where the other one is.
    if (::renameat2(parent, staging.c_str(), parent, leaf.c_str(), RENAME_NOREPLACE) == 0) return "";
    return "; its place is taken, so it is kept beside it as " + quoted(staging);
}

// Where the object open at `fd` sits now, as the kernel names it.
std::string currentPlace(int fd) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return "an unknown place";
    return quoted(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace

std::uint64_t removePermanently(const DeletionTarget& target, const OperationMoment& moment) {
    FoundEntry entry = openCheckedEntry(target, "cannot be deleted", "deleted");
    const UniqueFd& parent = entry.parent;
    const std::string& leaf = entry.leaf;
    refuseOtherFileSystem(entry, target.realPath, "deleted");

    // Out of the way first, under a private name in the same folder, then
    // verified on a descriptor held from then on: the rename goes by name,
    // and another entry may have taken the item's name in the instant
    // before it. Only an object verified under the private name is ever
    // removed, and the removal counts only when the held object lost its
    // link.
    announce(moment, "before-move");
    const std::string staging = moveAside(parent.get(), leaf);
    announce(moment, "moved");
    const bool folderItem = target.identity.isDirectory;
    UniqueFd held(
        ::openat(parent.get(), staging.c_str(),
                 folderItem ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC : O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat verified {};
    if (!held || ::fstat(held.get(), &verified) != 0 || !sameEntry(identityOfStat(verified), target.identity)) {
        const int error = held ? 0 : errno;
        held = UniqueFd();
        const std::string where = putBack(parent.get(), staging, leaf);
        if (error != 0 && error != ELOOP && error != ENOTDIR)
            throw FileOperationError(quoted(leaf) + " could not be opened (" + errnoText(error) + ")" + where);
        throw FileOperationError(quoted(leaf) + " was replaced after it was checked; what took its place was put back" +
                                 where + " and nothing was deleted");
    }

    if (!folderItem) {
        // Nothing between this check and the unlink.
        announce(moment, "before-remove");
        if (::unlinkat(parent.get(), staging.c_str(), 0) != 0) {
            const int error = errno;
            const std::string where = putBack(parent.get(), staging, leaf);
            throw FileOperationError(quoted(leaf) + " could not be deleted (" + errnoText(error) + ")" + where);
        }
        if (!removedHeld(held.get(), verified.st_nlink, false))
            throw FileOperationError(quoted(leaf) +
                                     " was not deleted: another object took its private name and "
                                     "was deleted in its place; " +
                                     quoted(leaf) + " is now at " + currentPlace(held.get()));
        return verified.st_nlink <= 1 ? allocated(verified) : 0;
    }

    Walk walk;
    walk.moment = &moment;
    walk.device = static_cast<std::uint64_t>(verified.st_dev);
    walk.mount = mountId(held.get());
    emptyFolder(held.get(), target.realPath, 1, walk);
    if (!walk.firstError.empty()) {
        // What is left goes back to its place and is reported as it is: not
        // deleted, with what was freed.
        const std::string where = putBack(parent.get(), staging, leaf);
        throw FileOperationError(quoted(leaf) + " was not deleted completely (" + walk.firstError + "); " +
                                 ByteFormat::string(walk.freed) + " were freed" + where);
    }
    if (!isObjectAt(parent.get(), staging, target.identity)) {
        const std::string where = putBack(parent.get(), staging, leaf);
        throw FileOperationError(quoted(leaf) +
                                 " was emptied, but what sat under its private name was replaced "
                                 "before the folder's removal and was put back" +
                                 where + "; " + ByteFormat::string(walk.freed) + " were freed");
    }
    announce(moment, "before-remove");
    if (::unlinkat(parent.get(), staging.c_str(), AT_REMOVEDIR) != 0) {
        const int error = errno;
        const std::string where = putBack(parent.get(), staging, leaf);
        throw FileOperationError(quoted(leaf) + " was not deleted completely (" + errnoText(error) + "); " +
                                 ByteFormat::string(walk.freed) + " were freed" + where);
    }
    if (!removedHeld(held.get(), verified.st_nlink, true))
        throw FileOperationError(quoted(leaf) +
                                 " was emptied but not deleted: another folder took its private name "
                                 "and was deleted in its place; " +
                                 quoted(leaf) + " is now at " + currentPlace(held.get()) + "; " +
                                 ByteFormat::string(walk.freed) + " were freed");
    return walk.freed;
}

}  // namespace brenlix::linuxfs
