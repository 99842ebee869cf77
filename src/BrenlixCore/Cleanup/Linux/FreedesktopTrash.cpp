#include "BrenlixCore/Cleanup/Linux/FreedesktopTrash.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace brenlix::linuxfs {

std::string percentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
                          c == ')' || c == '/';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

std::string trashInfoText(const std::string& pathValue, std::time_t deletedAt) {
    std::tm local{};
    ::localtime_r(&deletedAt, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + percentEncodePath(pathValue) + "\nDeletionDate=" + date + "\n";
}

namespace {

// Why the trash folder open at `fd` is not the user's alone (another user
// could then read, replace or plant what is in it); empty when it is: a
// folder owned by `uid` that neither group nor others may write.
std::string notOwnFolder(int fd, unsigned uid, const std::string& name) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return name + " is not a folder";
    if (st.st_uid != uid) return name + " belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return name + " can be changed by other users";
    return "";
}

// Opens (creating when missing, mode 0700) a folder inside `parent` without
// following a link, and checks that it lies on `device` and is the user's own.
int openSubfolder(int parent, const char* name, std::uint64_t device, unsigned uid, std::string& error) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
        error = std::string("cannot create ") + name + " (" + errnoText(errno) + ")";
        return -1;
    }
    UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        error = std::string("cannot open ") + name + " (" + errnoText(errno) + ")";
        return -1;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device) {
        error = std::string(name) + " is on another file system";
        return -1;
    }
    if (std::string foreign = notOwnFolder(fd.get(), uid, std::string("the Trash folder ") + name + "/");
        !foreign.empty()) {
        error = std::move(foreign);
        return -1;
    }
    return fd.release();
}

std::variant<TrashDirectory, std::string> openFilesAndInfo(UniqueFd trash, std::uint64_t device, unsigned uid,
                                                           std::string topdir) {
    std::string error;
    UniqueFd files(openSubfolder(trash.get(), "files", device, uid, error));
    if (!files) return error;
    UniqueFd info(openSubfolder(trash.get(), "info", device, uid, error));
    if (!info) return error;
    return TrashDirectory{std::move(files), std::move(info), std::move(topdir)};
}

bool ownedFolderOn(int fd, std::uint64_t device, unsigned uid) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
           static_cast<std::uint64_t>(st.st_dev) == device && notOwnFolder(fd, uid, "").empty();
}

}  // namespace

std::variant<TrashDirectory, std::string> openHomeTrash(const std::string& dataHome, std::uint64_t device, unsigned uid,
                                                        bool& onDevice) {
    onDevice = false;
    if (dataHome.empty() || dataHome.front() != '/') return std::string("no home trash folder");
    const std::string trashPath = (dataHome.back() == '/' ? dataHome : dataHome + "/") + "Trash";
    // Judge by the nearest folder that exists, so nothing is created for a
    // home trash on another file system.
    std::string probe = trashPath;
    struct stat st {};
    while (::stat(probe.c_str(), &st) != 0) {
        const auto slash = probe.rfind('/');
        if (slash == 0 || slash == std::string::npos) {
            probe = "/";
            if (::stat("/", &st) != 0) return std::string("no home trash folder");
            break;
        }
        probe.resize(slash);
    }
    if (static_cast<std::uint64_t>(st.st_dev) != device) return std::string("the home trash is on another file system");
    onDevice = true;
    // Create what is missing below the folder that exists (the user's own
    // data folder, so links set up by the user are followed here).
    for (std::size_t pos = probe.size() + 1; pos <= trashPath.size(); ++pos) {
        if (pos == trashPath.size() || trashPath[pos] == '/') {
            const std::string part = trashPath.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return "cannot create " + part + " (" + errnoText(errno) + ")";
        }
    }
    UniqueFd trash(::open(trashPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash) return "cannot open " + trashPath + " (" + errnoText(errno) + ")";
    if (::fstat(trash.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device)
        return std::string("the home trash is on another file system");
    // Checked on what was opened: a link the user set up counts by its target.
    if (std::string foreign = notOwnFolder(trash.get(), uid, "the Trash folder " + trashPath); !foreign.empty())
        return foreign;
    return openFilesAndInfo(std::move(trash), device, uid, "");
}

std::variant<TrashDirectory, std::string> openTopdirTrash(const std::string& topdir, std::uint64_t device,
                                                          unsigned uid) {
    UniqueFd top(openDirectoryNoSymlinks(topdir));
    if (!top) return "cannot open " + topdir;
    struct stat st {};
    if (::fstat(top.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device)
        return topdir + " is not the top of the item's file system";
    const std::string uidText = std::to_string(uid);

    // $topdir/.Trash: only a sticky folder, never a link.
    if (statEntry(top.get(), ".Trash", st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        UniqueFd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat sharedSt {};
        if (shared && ::fstat(shared.get(), &sharedSt) == 0 && (sharedSt.st_mode & S_ISVTX) &&
            static_cast<std::uint64_t>(sharedSt.st_dev) == device) {
            if (::mkdirat(shared.get(), uidText.c_str(), 0700) == 0 || errno == EEXIST) {
                UniqueFd mine(::openat(shared.get(), uidText.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (mine && ownedFolderOn(mine.get(), device, uid)) {
                    auto result = openFilesAndInfo(std::move(mine), device, uid, topdir);
                    if (std::holds_alternative<TrashDirectory>(result)) return result;
                }
            }
        }
    }

    const std::string own = ".Trash-" + uidText;
    if (::mkdirat(top.get(), own.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create " + own + " in " + topdir + " (" + errnoText(errno) + ")";
    UniqueFd mine(::openat(top.get(), own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!mine) return "cannot open " + own + " in " + topdir + " (" + errnoText(errno) + ")";
    if (!ownedFolderOn(mine.get(), device, uid)) {
        const std::string why = notOwnFolder(mine.get(), uid, "it");
        return own + " in " + topdir + " is not the user's own folder" + (why.empty() ? "" : " (" + why + ")");
    }
    return openFilesAndInfo(std::move(mine), device, uid, topdir);
}

namespace {

// Cuts a text to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cutUtf8(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte cut off. While it is a continuation byte, the cut moves left:
    // with a two-byte character at offsets 4 and 5 and a limit of 5, the cut moves to 4 and drops
    // the character whole.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string trashCandidateName(const std::string& leaf, unsigned attempt) {
    // With the Linux NAME_MAX of 255 this leaves 245 bytes for the name.
    constexpr std::size_t kMax = NAME_MAX - 10;  // room for ".trashinfo"
    std::string stem = leaf, ext;
    const auto dot = leaf.rfind('.');
    // A leading dot does not start an extension: attempt 2 turns ".profile" into ".profile.2", but
    // "notes.txt" into "notes.2.txt".
    if (dot != std::string::npos && dot > 0) {
        stem = leaf.substr(0, dot);
        ext = leaf.substr(dot);
    }
    const std::string counter = attempt <= 1 ? std::string() : "." + std::to_string(attempt);
    if (attempt <= 1 && leaf.size() <= kMax) return leaf;
    if (ext.size() > 16) {  // not an extension worth keeping apart
        stem = leaf;
        ext.clear();
    }
    // Cannot wrap below zero, because the extension has at most 16 bytes here and the counter at
    // most 11. A 250-byte name ending in ".txt" keeps 241 bytes of its stem on attempt 1 and 239
    // on attempt 2, so both results fit in 245.
    const std::size_t room = kMax - counter.size() - ext.size();
    return cutUtf8(stem, room) + counter + ext;
}

void moveToTrash(const DeletionTarget& target, const TrashSettings& settings, const OperationMoment& moment) {
    FoundEntry entry = openCheckedEntry(target, "cannot be moved to the Trash", "moved");
    const UniqueFd& parent = entry.parent;
    const std::string& leaf = entry.leaf;
    const struct stat& st = entry.st;
    const auto device = static_cast<std::uint64_t>(st.st_dev);

    // A mount point cannot be renamed away and its top-folder trash would be
    // made inside it; a mount below the item would be carried into the
    // Trash. Refused before anything is created.
    refuseOtherFileSystem(entry, target.realPath, "moved");

    std::string reason;
    std::optional<TrashDirectory> trash;
    {
        bool homeFileSystem = false;
        auto home = openHomeTrash(settings.dataHome, device, settings.uid, homeFileSystem);
        if (auto* dir = std::get_if<TrashDirectory>(&home)) {
            trash = std::move(*dir);
        } else if (homeFileSystem) {
            // Items of the home file system belong in the home trash only.
            reason = std::get<std::string>(home);
        } else {
            reason = std::get<std::string>(home);
            auto topdir = settings.topdirOf ? settings.topdirOf(target.realPath) : std::nullopt;
            // Only a folder above the item can hold its trash.
            if (topdir && (*topdir == target.realPath || !isWithinPath(target.realPath, *topdir))) {
                reason = "no top folder above it";
                topdir.reset();
            }
            if (topdir) {
                auto top = openTopdirTrash(*topdir, device, settings.uid);
                if (auto* topDir = std::get_if<TrashDirectory>(&top))
                    trash = std::move(*topDir);
                else
                    reason = std::get<std::string>(top);
            }
        }
    }
    if (!trash)
        throw FileOperationError("No Trash can be used on the file system of " + quoted(leaf) + " (" + reason +
                                 "); it was not moved");

    std::string infoPath = target.realPath;
    if (!trash->topdir.empty()) {
        const std::string& top = trash->topdir;
        infoPath = top == "/" ? target.realPath.substr(1) : target.realPath.substr(top.size() + 1);
    }
    const std::string info = trashInfoText(infoPath, std::time(nullptr));

    for (unsigned attempt = 1; attempt <= 100000; ++attempt) {
        const std::string name = trashCandidateName(leaf, attempt);
        const std::string infoName = name + ".trashinfo";
        UniqueFd infoFd(
            ::openat(trash->info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd) {
            if (errno == EEXIST) continue;
            throw FileOperationError("The Trash information for " + quoted(leaf) + " could not be written (" +
                                     errnoText(errno) + ")");
        }
        const int writeResult = quorvel::linuxio::writeAll(infoFd.get(), info);
        const int error = writeResult < 0 ? -writeResult : (::fsync(infoFd.get()) == 0 ? 0 : errno);
        infoFd = UniqueFd();
        if (error != 0) {
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            throw FileOperationError("The Trash information for " + quoted(leaf) + " could not be written (" +
                                     errnoText(error) + ")");
        }

        // Last look right before the move: still the entry that was checked.
        announce(moment, "before-last-look");
        if (!isObjectAt(parent.get(), leaf, target.identity)) {
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            throw FileOperationError(quoted(leaf) + " was replaced after it was checked; nothing was moved");
        }
        announce(moment, "before-move");
        if (::renameat2(parent.get(), leaf.c_str(), trash->files.get(), name.c_str(), RENAME_NOREPLACE) != 0) {
            const int renameError = errno;
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            if (renameError == EEXIST) continue;
            throw FileOperationError(quoted(leaf) + " could not be moved to the Trash (" + errnoText(renameError) +
                                     ")");
        }
        announce(moment, "moved");
        // The rename went by name: another entry may have taken the item's
        // name in the instant before it. What moved must be the checked
        // object, else it goes back where it came from.
        if (isObjectAt(trash->files.get(), name, target.identity)) return;
        if (::renameat2(trash->files.get(), name.c_str(), parent.get(), leaf.c_str(), RENAME_NOREPLACE) == 0) {
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            throw FileOperationError(quoted(leaf) +
                                     " was replaced after it was checked; what took its place was put back and "
                                     "nothing was moved");
        }
        // Its place is taken again: it stays in the Trash with its
        // information, so it can be restored from there.
        throw FileOperationError(quoted(leaf) +
                                 " was replaced after it was checked; what took its place is in the Trash as " +
                                 quoted(name) + " and can be restored from there");
    }
    throw FileOperationError("The Trash has no free name for " + quoted(leaf));
}

}  // namespace brenlix::linuxfs
