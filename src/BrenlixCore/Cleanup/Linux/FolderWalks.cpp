/*
 * Lists folders through open descriptors and looks entries up by name relative to them. walk goes
 * down a tree depth first and lets the visitor decide at each entry whether to enter a folder, go
 * on or stop; the other functions look at one folder or one path. Links met as entries are taken
 * as themselves, whereas a link given as the starting path is followed.
 */
#include "BrenlixCore/Cleanup/FolderWalks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix::FolderWalks {

using quorvel::WallClock;
using quorvel::linuxio::UniqueFd;

namespace {

WallClock::time_point toTimePoint(const struct timespec& ts) {
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                                 std::chrono::nanoseconds(ts.tv_nsec)));
}

// False when the visitor stopped the walk.
bool walkFolder(int dirFd, const std::string& relative, int level, const std::function<Step(const WalkEntry&)>& visit) {
    std::vector<quorvel::linuxio::DirEntry> entries;
    if (quorvel::linuxio::listEntries(dirFd, entries) < 0) return true;
    for (const auto& entry : entries) {
        bool isFolder = entry.type == DT_DIR;
        // Some file systems give no type in the listing, and only those entries cost a stat call.
        // When it fails, the entry is still visited, but not as a folder.
        if (entry.type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(dirFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        const std::string path = relative + "/" + entry.name;
        // A folder is visited before its contents. With "b" inside "a", the visitor gets "/a" at
        // level 1, then "/a/b" at level 2.
        const Step step = visit(WalkEntry{entry.name, path, level, isFolder});
        if (step == Step::stop) return false;
        if (step != Step::enter || !isFolder) continue;
        // O_NOFOLLOW makes this fail when the folder was swapped for a link after the visit, and
        // it is then passed over. The descriptor stays open during the recursion, so a deep tree
        // holds one per level.
        UniqueFd child(quorvel::linuxio::openAt(dirFd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        if (!child) continue;
        if (!walkFolder(child.get(), path, level + 1, visit)) return false;
    }
    return true;
}

}  // namespace

bool walk(const std::string& root, const std::function<Step(const WalkEntry&)>& visit) {
    UniqueFd top(quorvel::linuxio::openAt(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY));
    if (!top) return false;
    walkFolder(top.get(), "", 1, visit);
    // True says only that the root could be opened, even when the visitor stopped early or a
    // folder could not be listed.
    return true;
}

std::optional<std::vector<FileEntry>> files(const std::string& folder) {
    UniqueFd dir(quorvel::linuxio::openAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (!dir) return std::nullopt;
    std::vector<quorvel::linuxio::DirEntry> entries;
    if (quorvel::linuxio::listEntries(dir.get(), entries) < 0) return std::nullopt;
    std::vector<FileEntry> out;
    for (const auto& entry : entries) {
        struct stat st {};
        // An entry that vanished since the listing is left out; the call itself does not fail.
        if (::fstatat(dir.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        out.push_back(FileEntry{entry.name, S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                                toTimePoint(st.st_mtim),
                                FileIdentity{st.st_dev, st.st_ino, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)}});
    }
    return out;
}

std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    UniqueFd dir(quorvel::linuxio::openAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (!dir) return names;
    std::vector<quorvel::linuxio::DirEntry> entries;
    if (quorvel::linuxio::listEntries(dir.get(), entries) < 0) return names;
    for (const auto& entry : entries) {
        struct stat st {};
        if (::fstatat(dir.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) names.push_back(entry.name);  // links are not folders here
    }
    return names;
}

std::optional<WallClock::time_point> modificationTime(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link yields the time of what it points to, unlike in files().
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return toTimePoint(st.st_mtim);
}

}  // namespace brenlix::FolderWalks
