/*
 * Reads and replaces a JSON object file that several processes may share, so that readers meet
 * either the old content or the new. An update locks a separate lock file, reads the document
 * together with its identity, lets a callback produce new bytes, writes them to a temporary file
 * in the same folder and renames that over the target. If the identity has changed before the
 * rename, the round starts again from the newer content. Reading takes no lock, since a rename
 * swaps complete files. Names are looked up relative to one open folder descriptor, so the steps
 * of an operation stay in the same folder.
 */
#include "Foundation/LockedJsonDocument.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <system_error>

#include "Foundation/Clock.h"
#include "Foundation/JsonWriter.h"
#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/Log.h"

namespace quorvel {
namespace fs = std::filesystem;
using linuxio::UniqueFd;

namespace {

const Logger& log() {
    static const Logger logger("com.quorvel.kit", "json.document");
    return logger;
}

// Takes a positive errno value; results of the linuxio helpers are negative and have to be negated
// by the caller.
[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// For a state this code declines to touch, such as a symbolic link, as opposed to fail(), which
// reports a system call that went wrong. The bare reason travels beside the full message.
[[noreturn]] void refuse(const fs::path& path, const std::string& reason) {
    throw JsonDocumentRefused(path.string() + " left as it is: " + reason, reason);
}

// Temporary files are "." + target name + ".tmp-" + six letters or digits,
// the shape mkstemp gives, so no reader takes one for its file.
constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t temporarySuffixLength = 6;
// A younger temporary file may belong to a writer still at work, since writeFileAtomically() takes
// no lock.
constexpr auto staleAge = std::chrono::minutes(1);

// The shortest match has 13 characters: the dot, one character of target name, the five of the
// mark and six of suffix, as in ".a.tmp-Ab3xY9".
bool isTemporaryName(std::string_view name) {
    const std::size_t tail = temporaryMark.size() + temporarySuffixLength;
    if (name.size() < 1 + 1 + tail || name.front() != '.') return false;
    if (name.substr(name.size() - tail, temporaryMark.size()) != temporaryMark) return false;
    for (char c : name.substr(name.size() - temporarySuffixLength)) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

std::string randomSuffix() {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, temporarySuffixLength> bytes{};
    std::size_t got = 0;
    // getrandom() may be interrupted by a signal or return fewer bytes than asked, so the loop
    // continues from what it has.
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Uniqueness, not secrecy, is what matters: O_EXCL catches a clash.
            const auto seed = static_cast<unsigned long long>(
                std::chrono::steady_clock::now().time_since_epoch().count() ^ static_cast<long long>(::getpid()));
            // Each byte starts 7 bits further into the seed, so the letters differ from one
            // another.
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 7));
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    std::string out;
    // 256 is not a multiple of 62, so the first eight letters come up slightly more often; that
    // does no harm where a clash merely leads to another attempt.
    for (unsigned char b : bytes) out.push_back(letters[b % letters.size()]);
    return out;
}

// Failures here skip one entry or the whole sweep and are not reported, so a write that begins
// with this cleanup goes on regardless. The answer counts the files really removed.
std::size_t removeStaleIn(int dirFd) {
    std::vector<linuxio::DirEntry> entries;
    if (linuxio::listEntries(dirFd, entries) < 0) return 0;
    std::size_t removed = 0;
    const auto now = systemClock().wallNow();
    const uid_t me = ::geteuid();
    for (const auto& entry : entries) {
        if (!isTemporaryName(entry.name)) continue;
        struct stat status {};
        if (::fstatat(dirFd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A symbolic link is judged as itself because of AT_SYMLINK_NOFOLLOW, so it fails the
        // regular-file test and stays, as do other users' files.
        if (!S_ISREG(status.st_mode) || status.st_uid != me) continue;
        const auto modified =
            std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
        // A modification time in the future gives a negative age, so such a file is kept.
        if (now - modified < staleAge) continue;
        if (::unlinkat(dirFd, entry.name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}

// A temporary file beside the target, unlinked unless it was renamed.
class TemporaryFile {
public:
    // The exceptions below are thrown before a file exists. That matters because the destructor
    // does not run for an object whose constructor threw, and so could not unlink anything.
    TemporaryFile(int dirFd, const std::string& targetName, const fs::path& target) : dirFd_(dirFd) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = "." + targetName + std::string(temporaryMark) + randomSuffix();
            // O_EXCL makes creation fail when the name is taken, even by a dangling link, so an
            // existing file is not opened by mistake.
            const int fd = linuxio::openAt(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            if (fd >= 0) {
                fd_.reset(fd);
                name_ = std::move(name);
                // The umask can only take bits away; make it exactly 0600.
                ::fchmod(fd_.get(), 0600);
                return;
            }
            if (fd != -EEXIST) fail("cannot create temporary file", target, -fd);
        }
        fail("cannot create temporary file", target, EEXIST);
    }
    // This also cleans up when an exception passes through or update() starts another round:
    // renamed_ is still false then, and the file is unlinked.
    ~TemporaryFile() {
        fd_.reset();
        if (!renamed_) ::unlinkat(dirFd_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Closes the descriptor at the end, so it can be called once per object, and before
    // renameOver(). Syncing before the rename keeps a crash from leaving the target's name on
    // content that never reached the disk.
    void write(std::string_view bytes, const fs::path& target, bool sync = true) {
        if (const int error = linuxio::writeAll(fd_.get(), bytes); error < 0)
            fail("cannot write temporary file", target, -error);
        if (sync && ::fsync(fd_.get()) != 0) fail("cannot sync temporary file", target, errno);
        // close(2) reports delayed write errors on some file systems.
        if (const int error = fd_.closeNow(); error != 0 && error != -EINTR)
            fail("cannot close temporary file", target, -error);
    }
    // Both names are in the same folder, so the rename is atomic and the target's name is not
    // missing in between. Setting renamed_ afterwards stops the destructor from unlinking a name
    // that is no longer this object's.
    void renameOver(const std::string& targetName, const fs::path& target) {
        if (::renameat(dirFd_, name_.c_str(), dirFd_, targetName.c_str()) != 0)
            fail("cannot replace file", target, errno);
        renamed_ = true;
    }

private:
    // Borrowed, not owned: the folder's descriptor must stay open longer than this object, because
    // the destructor unlinks through it.
    int dirFd_;
    UniqueFd fd_;
    std::string name_;
    bool renamed_ = false;
};

// `forPath` is the document's path and serves the error message; `folder` is what gets opened.
UniqueFd openFolder(const fs::path& folder, const fs::path& forPath) {
    const int fd = linuxio::openAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) fail("cannot open folder", forPath, -fd);
    return UniqueFd(fd);
}

// Makes the rename itself durable; the new content is in place either way.
void syncFolder(int dirFd) {
    ::fsync(dirFd);
}

fs::path folderOf(const fs::path& path) {
    // A bare "settings.json" has an empty parent path, which openat() would reject with ENOENT.
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// What identifies one version of the file: a writer that renamed another
// file into place, or changed this one, changes at least one of these.
struct Identity {
    // While this is false the other fields mean nothing: two absent files compare equal, and an
    // absent one differs from any that exists.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const Identity& other) const {
        if (exists != other.exists) return false;
        if (!exists) return true;
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

Identity identityOf(const struct stat& status) {
    return Identity{true, status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// The identity of the name now: nothing when it cannot be looked at.
std::optional<Identity> identityAt(int dirFd, const std::string& name) {
    struct stat status {};
    if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return identityOf(status);
    // A missing name is a valid identity, not a failure. For other errors errno stays as fstatat()
    // set it, and update() reads it for its message.
    if (errno == ENOENT) return Identity{};
    return std::nullopt;
}

struct Snapshot {
    LockedJsonDocument::Read read;
    Identity identity;
};

LockedJsonDocument::Read judge(std::string_view bytes, const LockedJsonDocument::Limits& limits) {
    using Status = LockedJsonDocument::Read::Status;
    LockedJsonDocument::Read result;
    // An empty file gets the same default Read as a missing one, so both are handled alike by
    // callers that look at the Read alone.
    if (bytes.empty()) return result;
    result.status = Status::unusable;
    if (bytes.size() > limits.maxBytes) {
        result.reason = "longer than " + std::to_string(limits.maxBytes) + " bytes";
        return result;
    }
    // Refused before parsing, so no deep structure is ever built.
    if (jsonNestingDepth(bytes) > limits.maxDepth) {
        result.reason = "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
        return result;
    }
    // With exceptions turned off, malformed text comes back as a discarded value.
    nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded()) {
        result.reason = "not JSON";
        return result;
    }
    // Text such as [1,2] or 42 is valid JSON but has no keys to update, so it counts as unusable
    // too.
    if (!parsed.is_object()) {
        result.reason = "not a JSON object";
        return result;
    }
    result.status = Status::loaded;
    result.object = std::move(parsed);
    return result;
}

// Sorts what it finds into outcomes that update() treats differently: a missing name gives a
// default snapshot, `refused` makes update() throw and leave the file alone, and `unusable` lets
// it set the file aside and write a new one. The identity is filled in once the content has been
// read.
Snapshot readAt(int dirFd, const std::string& name, const LockedJsonDocument::Limits& limits) {
    using Status = LockedJsonDocument::Read::Status;
    Snapshot snapshot;
    auto refuse = [&](std::string reason) {
        snapshot.read.status = Status::refused;
        snapshot.read.reason = std::move(reason);
        return snapshot;
    };
    // Looked at before opening: opening a device or fifo can have effects.
    struct stat before {};
    if (::fstatat(dirFd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return snapshot;
        return refuse("cannot be looked at: " + linuxio::errnoText(errno));
    }
    if (S_ISLNK(before.st_mode)) return refuse("a symbolic link");
    if (!S_ISREG(before.st_mode)) return refuse("not a regular file");

    // The name may have been replaced since the look above. O_NOFOLLOW turns a new link into
    // ELOOP, O_NONBLOCK keeps a fifo from stalling the open, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = linuxio::openAt(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd == -ENOENT) return snapshot;
    if (fd == -ELOOP) return refuse("a symbolic link");
    if (fd < 0) return refuse("unreadable: " + linuxio::errnoText(-fd));
    UniqueFd owned(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) return refuse("unreadable: " + linuxio::errnoText(errno));
    // Checked again on the open descriptor, because the first check concerned the name and this
    // one concerns the file that will be read.
    if (!S_ISREG(status.st_mode)) return refuse("not a regular file");
    if (status.st_uid != ::geteuid()) return refuse("not owned by this user");

    std::string bytes;
    bool truncated = false;
    if (const int error = linuxio::readUpTo(fd, limits.maxBytes, bytes, &truncated); error < 0)
        return refuse("unreadable: " + linuxio::errnoText(-error));
    // The identity after reading: a writer still appending changes size and time.
    if (::fstat(fd, &status) != 0) return refuse("unreadable: " + linuxio::errnoText(errno));
    // Recorded before the truncation test, so that a file that is too long can also be compared
    // and set aside by update().
    snapshot.identity = identityOf(status);
    if (truncated) {
        snapshot.read.status = Status::unusable;
        snapshot.read.reason = "longer than " + std::to_string(limits.maxBytes) + " bytes";
        return snapshot;
    }
    snapshot.read = judge(bytes, limits);
    return snapshot;
}

// "2026-12-19T07-30-05Z": UTC, digits in the C locale, no ":" (some tools
// take it for a separator).
std::string datedStamp(std::chrono::system_clock::time_point when) {
    const time_t seconds = std::chrono::system_clock::to_time_t(when);
    struct tm utc {};
    ::gmtime_r(&seconds, &utc);
    std::string out;
    const auto put = [&](int value, int width, char after) {
        char digits[16];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        (void)ec;
        // Pads with zeros up to the width: 7 with width 2 becomes "07".
        for (int pad = static_cast<int>(end - digits); pad < width; ++pad) out.push_back('0');
        out.append(digits, end);
        if (after) out.push_back(after);
    };
    put(utc.tm_year + 1900, 4, '-');
    put(utc.tm_mon + 1, 2, '-');
    put(utc.tm_mday, 2, 'T');
    put(utc.tm_hour, 2, '-');
    put(utc.tm_min, 2, '-');
    put(utc.tm_sec, 2, 'Z');
    return out;
}

// Keeps the unusable file under a new dated name beside it, as a second
// link, so the file's own name never goes missing; where links cannot be
// made, it is moved instead. Answers the name used.
std::string keepAside(int dirFd, const std::string& name, const fs::path& path) {
    const std::string stem = name + ".unusable-" + datedStamp(systemClock().wallNow());
    // The first try uses the plain stem and later ones add a number, "-2" up to "-999", for files
    // set aside within the same second.
    for (int n = 1; n < 1000; ++n) {
        std::string aside = stem;
        if (n > 1) {
            char digits[8];
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
            (void)ec;
            aside += "-" + std::string(digits, end);
        }
        // linkat() fails with EEXIST instead of overwriting, so a file set aside earlier is kept.
        if (::linkat(dirFd, name.c_str(), dirFd, aside.c_str(), 0) == 0) return aside;
        const int error = errno;
        if (error == EEXIST) continue;
        // These errors can mean that the file system or the link count allows no further link.
        // RENAME_NOREPLACE keeps the rule against overwriting, but after this move the document's
        // name is missing until update() renames the new file into place.
        if (error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS) {
            if (::renameat2(dirFd, name.c_str(), dirFd, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
            if (errno == EEXIST) continue;
            fail("cannot set the unusable file aside", path, errno);
        }
        fail("cannot set the unusable file aside", path, error);
    }
    fail("cannot set the unusable file aside", path, EEXIST);
}

// Holds the advisory lock of the lock file for the life of the value.
class DocumentLock {
public:
    // The lock sits on a file of its own because each update replaces the document's inode: a lock
    // on the document would stay with the old file while the next writer locked the new one.
    DocumentLock(int dirFd, const std::string& lockName, const fs::path& lockPath) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = linuxio::openAt(dirFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
            if (fd == -ELOOP) refuse(lockPath, "the lock file is a symbolic link");
            if (fd < 0) fail("cannot open lock file", lockPath, -fd);
            UniqueFd owned(fd);
            struct stat status {};
            if (::fstat(fd, &status) != 0) fail("cannot open lock file", lockPath, errno);
            if (!S_ISREG(status.st_mode)) refuse(lockPath, "the lock file is not a regular file");
            // Waits without a time limit for the current holder; a signal just resumes the wait.
            while (::flock(fd, LOCK_EX) != 0) {
                if (errno != EINTR) fail("cannot lock", lockPath, errno);
            }
            // A lock file removed or replaced while this writer waited locks
            // nobody out: lock the one that is there now.
            struct stat now {};
            // Compares the locked file with the one the name leads to now. If they differ, `owned`
            // closes the old one at the end of this attempt, which drops its lock, and the loop
            // opens or creates the current file.
            if (::fstatat(dirFd, lockName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == status.st_dev &&
                now.st_ino == status.st_ino) {
                fd_ = std::move(owned);
                return;
            }
        }
        fail("cannot lock: the lock file keeps being replaced", lockPath, EAGAIN);
    }

private:
    UniqueFd fd_;  // closing it drops the lock
};

}  // namespace

// Counts brackets outside strings without parsing, so it works on malformed text as well:
// {"a":[1,"]"]} gives 2, because the quoted bracket is skipped. It does not check that the kinds
// of bracket match.
std::size_t jsonNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                break;
            case ']':
            case '}':
                // A surplus closing bracket must not take the unsigned count below 0, where it
                // would wrap to a huge depth.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

LockedJsonDocument::LockedJsonDocument(fs::path path, Limits limits) : path_(std::move(path)), limits_(limits) {}

fs::path LockedJsonDocument::lockPath() const {
    fs::path lock = path_;
    // Appends to the whole name instead of replacing the extension: "a.json" gives "a.json.lock".
    lock += ".lock";
    return lock;
}

LockedJsonDocument::Read LockedJsonDocument::read() const {
    const int dirFd = linuxio::openAt(AT_FDCWD, folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY);
    // A missing folder reads like a missing file, while other failures to open it are reported as
    // refused. read() does not throw for these.
    if (dirFd == -ENOENT) return {};
    if (dirFd < 0) {
        Read result;
        result.status = Read::Status::refused;
        result.reason = "the folder cannot be opened: " + linuxio::errnoText(-dirFd);
        return result;
    }
    UniqueFd folder(dirFd);
    return readAt(dirFd, path_.filename().native(), limits_).read;
}

// `change` may be called up to 16 times, each time with freshly read content, so its result should
// depend on its argument and not on earlier calls. Returning nothing ends the update with the
// document untouched.
LockedJsonDocument::Outcome LockedJsonDocument::update(const Change& change) const {
    if (!path_.has_filename()) fail("no file name", path_, EINVAL);
    const std::string name = path_.filename().native();
    UniqueFd folder = openFolder(folderOf(path_), path_);
    const int dirFd = folder.get();
    // Taken before the first read, so that writers using this lock cannot both start from the same
    // old content. Being declared after `folder`, it is released before the folder closes.
    DocumentLock lock(dirFd, lockPath().filename().native(), lockPath());
    removeStaleIn(dirFd);

    // Each round re-reads and merges afresh; another round is needed only
    // when a writer that does not lock replaced the file meanwhile.
    for (int round = 0; round < 16; ++round) {
        Snapshot snapshot = readAt(dirFd, name, limits_);
        if (snapshot.read.status == Read::Status::refused) refuse(path_, snapshot.read.reason);

        const std::optional<std::string> bytes = change(snapshot.read.object);
        if (!bytes) return {};
        if (bytes->size() > limits_.maxBytes) {
            // Readers stop at the limit: a longer file would read as unusable everywhere.
            refuse(path_, "the new content is longer than " + std::to_string(limits_.maxBytes) + " bytes");
        }
        // Created anew in each round, so a `continue` below destroys it and removes its file.
        TemporaryFile temporary(dirFd, name, path_);
        temporary.write(*bytes, path_);

        // Looked at after the write and sync, the slow part, so that changes made during them are
        // noticed before the file is replaced.
        const std::optional<Identity> now = identityAt(dirFd, name);
        if (!now) fail("cannot look at file", path_, errno);
        if (!(*now == snapshot.identity)) continue;

        Outcome outcome;
        if (snapshot.read.status == Read::Status::unusable) {
            // This has to precede the rename, which would otherwise drop the unusable content for
            // good. If it throws, the document has not been replaced and the temporary file is
            // removed.
            const std::string aside = keepAside(dirFd, name, path_);
            outcome.setAside = folderOf(path_) / aside;
            outcome.setAsideReason = snapshot.read.reason;
            log().error("kept the unusable " + path_.string() + " (" + snapshot.read.reason + ") as " + aside +
                        " and wrote a new one");
        }
        temporary.renameOver(name, path_);
        syncFolder(dirFd);
        outcome.written = true;
        return outcome;
    }
    refuse(path_, "it kept changing while it was written");
}

LockedJsonDocument::Outcome LockedJsonDocument::updateKeys(const KeyChanges& changes) const {
    return update([&](const nlohmann::json& current) -> std::optional<std::string> {
        // Starting from a copy of the current content keeps the keys that `changes` does not name.
        // In a repeated round the same changes are applied to the newer content.
        nlohmann::json next = current;
        for (const auto& [key, value] : changes) {
            if (value)
                next[key] = *value;
            else
                next.erase(key);
        }
        // The default style is compact with sorted keys and "/" written as "\/", so a layout made
        // by hand is lost. The file is rewritten even when the values end up equal.
        return writeJson(next);
    });
}

// Takes no lock and compares no identity, so among simultaneous writers the last rename wins.
// Readers get complete content in both modes; `durable` adds the sweep for old temporary files and
// the syncs of file and folder.
void writeFileAtomically(const fs::path& path, std::string_view bytes, Durability durability) {
    if (!path.has_filename()) fail("no file name", path, EINVAL);
    const bool durable = durability == Durability::durable;
    UniqueFd folder = openFolder(folderOf(path), path);
    if (durable) removeStaleIn(folder.get());
    TemporaryFile temporary(folder.get(), path.filename().native(), path);
    temporary.write(bytes, path, durable);
    temporary.renameOver(path.filename().native(), path);
    if (durable) syncFolder(folder.get());
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder) {
    const int fd = linuxio::openAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened counts as having nothing to remove.
    if (fd < 0) return 0;
    UniqueFd owned(fd);
    return removeStaleIn(fd);
}

}  // namespace quorvel
