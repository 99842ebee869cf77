/*
 * Provides the descriptor-based checks made before a file-system entry is acted on.
 * openCheckedEntry splits the target's path, opens its parent without following links and confirms
 * that the leaf is still the object checked earlier. The entry it returns keeps that parent open,
 * and refuseOtherFileSystem takes it to rule out mounts at or below the item. Low-level helpers
 * report errors as negative errno values, while these two checks throw FileOperationError with
 * text for the report.
 */
#include "BrenlixCore/Cleanup/Linux/Descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "BrenlixCore/Cleanup/CleanupSession.h"

namespace brenlix::linuxfs {

std::string quoted(const std::string& name) {
    return "\u201c" + name + "\u201d";
}

// "/a/b" gives "/a" and "b", and "/a" gives "/" and "a". Relative paths, "/" itself, a trailing
// slash and the leaves "." and ".." are refused, so the leaf always names an entry inside the
// parent.
std::optional<std::pair<std::string, std::string>> splitParent(const std::string& path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return std::nullopt;
    const auto slash = path.rfind('/');
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    std::string leaf = path.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") return std::nullopt;
    return std::pair{std::move(parent), std::move(leaf)};
}

// Returns a descriptor the caller must own and close, or -errno, which lets openCheckedEntry tell
// a link on the way from other failures.
int openDirectoryNoSymlinks(const std::string& path) {
    const int fd = openWithoutLinks(path, O_RDONLY | O_DIRECTORY);
    return fd >= 0 ? fd : -errno;
}

FileIdentity identityOfStat(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)};
}

// Also false when the entry cannot be read, so true always means the expected object was seen
// there.
bool isObjectAt(int dirFd, const std::string& name, const FileIdentity& expected) {
    struct stat st {};
    return statEntry(dirFd, name, st) == 0 && sameEntry(identityOfStat(st), expected);
}

int statEntry(int dirFd, const std::string& name, struct stat& out) {
    // Without AT_SYMLINK_NOFOLLOW a link would be described by its target, and a link put in a
    // file's place could go unnoticed.
    if (::fstatat(dirFd, name.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
    return 0;
}

// Tells apart mounts that share a device number, which st_dev cannot. Absent when the build
// headers or the running kernel do not offer the id.
std::optional<std::uint64_t> mountId(int fd) {
#ifdef STATX_MNT_ID
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself. The mask is tested
    // because statx can succeed without filling in every field requested.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
        return sx.stx_mnt_id;
#else
    (void)fd;
#endif
    return std::nullopt;
}

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '7' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                // Three octal digits make one byte: "\040" is 0*64 + 4*8 + 0 = 32, a space.
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

}  // namespace

// Absent means the table could not be read, which callers must not take for an empty list.
std::optional<std::vector<std::string>> mountPoints() {
    std::vector<std::string> points;
    std::string table;
    if (quorvel::linuxio::readFile("/proc/self/mountinfo", table) < 0) return std::nullopt;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point;
        // The mount point is the fifth field. Splitting on whitespace is sound because blanks
        // inside a path are still escaped here, so unescaping has to come after it.
        if (fields >> id >> parent >> devno >> root >> point) points.push_back(unescapeMountField(point));
    }
    return points;
}

bool isWithinPath(const std::string& path, const std::string& root) {
    if (path == root) return true;
    if (root.empty()) return false;
    // A root ending in a slash, such as "/", already supplies the separator; the test below would
    // look for a second one.
    if (root.back() == '/') return path.size() > root.size() && path.compare(0, root.size(), root) == 0;
    // The slash after the prefix keeps siblings apart: "/a/bc" is not within "/a/b".
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// `verb` completes the "nothing was ..." messages and `cannotText` follows the quoted path when
// the target itself is unusable. On success the leaf, its fresh stat data and the open parent
// belong together, so later calls should go through that descriptor rather than the path.
FoundEntry openCheckedEntry(const DeletionTarget& target, const std::string& cannotText, const std::string& verb) {
    const auto split = splitParent(target.realPath);
    if (!split) throw FileOperationError(quoted(target.realPath) + " " + cannotText);
    FoundEntry entry;
    const std::string& parentPath = split->first;
    entry.leaf = split->second;
    const std::string& leaf = entry.leaf;
    // A held entry must describe the same path as the target, or the identity checks below would
    // vouch for a different place.
    if (target.entry && (target.entry->leaf() != leaf || target.entry->parentPath() != parentPath))
        throw FileOperationError(quoted(target.realPath) + " " + cannotText);
    const int parentFd = openDirectoryNoSymlinks(parentPath);
    if (parentFd == -ELOOP || parentFd == -ENOTDIR)
        throw FileOperationError("A folder on the path of " + quoted(leaf) +
                                 " was replaced, and symbolic links are never followed; nothing was " + verb);
    if (parentFd < 0)
        throw FileOperationError("The folder holding " + quoted(leaf) + " could not be opened (" +
                                 errnoText(-parentFd) + ")");
    entry.parent = UniqueFd(parentFd);
    if (target.entry) {
        // The folder the policy held must still be the one at its path: an
        // entry moved away with its folder is no longer where it was offered.
        struct stat held {};
        struct stat atPath {};
        if (::fstat(target.entry->parent(), &held) != 0 || ::fstat(entry.parent.get(), &atPath) != 0 ||
            !sameEntry(identityOfStat(held), identityOfStat(atPath)))
            throw FileOperationError("The folder holding " + quoted(leaf) +
                                     " was replaced after it was checked; nothing was " + verb);
    }

    const int statResult = statEntry(entry.parent.get(), leaf, entry.st);
    if (statResult == -ENOENT) throw FileOperationError(quoted(leaf) + " is gone");
    if (statResult < 0) throw FileOperationError(quoted(leaf) + " cannot be read (" + errnoText(-statResult) + ")");
    // Catches an entry swapped under the same name; the parent check above cannot, since the
    // folder itself is unchanged.
    if (!sameEntry(identityOfStat(entry.st), target.identity))
        throw FileOperationError(quoted(leaf) + " was replaced after it was checked; nothing was " + verb);
    return entry;
}

// Goes from cheap to thorough: device numbers, then mount ids, then the whole mount table. A
// failure to stat the parent or to read the table also refuses.
void refuseOtherFileSystem(const FoundEntry& entry, const std::string& realPath, const std::string& verb) {
    const std::string refusal = quoted(entry.leaf) + " is or contains another file system";
    const std::string tail = "; nothing was " + verb;
    // (Only folders are judged by device: overlay file systems may give
    // files another one.)
    struct stat parentSt {};
    if (::fstat(entry.parent.get(), &parentSt) != 0 ||
        (S_ISDIR(entry.st.st_mode) && parentSt.st_dev != entry.st.st_dev))
        throw FileOperationError(refusal + tail);
    {
        // O_PATH needs no read permission on the entry, and with O_NOFOLLOW it opens a link
        // itself. If the open fails or no id is available, this step decides nothing and the mount
        // table below still applies.
        UniqueFd self(::openat(entry.parent.get(), entry.leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        const auto selfMount = self ? mountId(self.get()) : std::nullopt;
        if (selfMount && selfMount != mountId(entry.parent.get()))  // a bind mount of the same device
            throw FileOperationError(refusal + tail);
    }
    // A mount below the item: a move would carry it along (into the Trash,
    // where emptying the Trash deletes the mounted files), a removal would
    // stop halfway.
    const auto points = mountPoints();
    if (!points)
        throw FileOperationError("the table of mounts cannot be read, so " + quoted(entry.leaf) +
                                 " cannot be checked for other file systems" + tail);
    // isWithinPath also accepts equality, so a mount exactly at the item is refused as well as one
    // beneath it.
    for (const std::string& point : *points)
        if (isWithinPath(point, realPath)) throw FileOperationError(refusal + " (" + point + ")" + tail);
}

// Each 64-bit word becomes sixteen hex digits, highest first and with leading zeros kept, so the
// random part is always 32 characters long. Names do not collide in practice, but nothing here
// looks at the disk.
std::string privateName(const std::string& purpose) {
    const CleanupApproval::Token token = secureRandomToken();
    static const char* hex = "0123456789abcdef";
    std::string name = ".brenlix-" + purpose + "-";
    for (const std::uint64_t word : {token.high, token.low})
        for (int shift = 60; shift >= 0; shift -= 4) name.push_back(hex[(word >> shift) & 0xF]);
    return name;
}

}  // namespace brenlix::linuxfs
