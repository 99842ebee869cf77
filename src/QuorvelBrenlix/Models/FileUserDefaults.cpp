#include "QuorvelBrenlix/Models/FileUserDefaults.h"

#include "Foundation/JsonWriter.h"
#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/PasswordHome.h"
#include "QuorvelSuite/SuiteFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>

namespace brenlix::app {
namespace fs = std::filesystem;
using namespace quorvel::linuxio;

namespace {

constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;

enum class FileState { missing, valid, corrupt, unreadable };

struct FileRead {
    FileState state = FileState::missing;
    nlohmann::json object = nlohmann::json::object();
    std::string reason;
};

// Reads the domain file without following a link and without blocking on
// something that is not a regular file.
FileRead readDomainFile(const fs::path& file) {
    FileRead read;
    const int fd = openAt(AT_FDCWD, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd == -ENOENT) return read;
    if (fd < 0) {
        read.state = FileState::unreadable;
        read.reason = fd == -ELOOP ? "it is a symbolic link" : errnoText(-fd);
        return read;
    }
    UniqueFd owned(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        read.state = FileState::unreadable;
        read.reason = "it is not a regular file";
        return read;
    }
    std::string text;
    bool truncated = false;
    if (const int error = readUpTo(fd, maximumFileSize, text, &truncated); error < 0) {
        read.state = FileState::unreadable;
        read.reason = errnoText(-error);
        return read;
    }
    if (truncated) {
        read.state = FileState::corrupt;
        return read;
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        read.state = FileState::corrupt;
        return read;
    }
    read.state = FileState::valid;
    read.object = std::move(parsed);
    return read;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

// Moves the unparsable file aside under a dated name that does not exist yet.
bool keepAside(const fs::path& file, std::string& keptAs) {
    const std::string base = file.string() + ".corrupt-" + utcStamp();
    for (int attempt = 1; attempt < 1000; ++attempt) {
        std::string candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            keptAs = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Temporary file beside `file`, written in full, synced, renamed over it.
bool replaceAtomically(const fs::path& file, const std::string& bytes, std::string& reason) {
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = errnoText(errno);
        return false;
    }
    UniqueFd owned(fd);
    int error = 0;
    if (::fchmod(fd, 0600) != 0) error = errno;
    if (error == 0) {
        if (const int e = writeAll(fd, bytes); e < 0) error = -e;
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    owned.reset();
    if (error == 0 && ::rename(pattern.c_str(), file.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(pattern.c_str());
        reason = errnoText(error);
        return false;
    }
    const int dir = openAt(AT_FDCWD, file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

std::optional<fs::path> FileUserDefaults::folder(const Environment& environment) {
    if (auto config = environmentValue(environment, "XDG_CONFIG_HOME"); config && !config->empty() && config->front() == '/')
        return fs::path(*config) / "quorvel";
    std::optional<std::string> home = environmentValue(environment, "HOME");
    if (!home || home->empty() || home->front() != '/') home = quorvel::passwordDatabaseHome();
    if (!home || home->empty() || home->front() != '/') return std::nullopt;
    return fs::path(*home) / ".config" / "quorvel";
}

std::shared_ptr<FileUserDefaults> FileUserDefaults::shared(std::string_view domain, const Environment& environment) {
    const auto where = folder(environment);
    if (!where) return nullptr;
    const fs::path file = *where / (std::string(domain) + ".json");
    static std::mutex registryMutex;
    static std::map<fs::path, std::weak_ptr<FileUserDefaults>> registry;
    std::lock_guard lock(registryMutex);
    if (auto existing = registry[file].lock()) return existing;
    auto store = std::make_shared<FileUserDefaults>(file);
    registry[file] = store;
    return store;
}

std::shared_ptr<FileUserDefaults> FileUserDefaults::shared(std::string_view domain) {
    return shared(domain, processEnvironment());
}

FileUserDefaults::FileUserDefaults(fs::path file) : file_(std::move(file)) {}

void FileUserDefaults::loadIfNeeded() const {
    if (loaded_) return;
    loaded_ = true;
    FileRead read = readDomainFile(file_);
    if (read.state == FileState::valid) values_ = std::move(read.object);
}

std::optional<nlohmann::json> FileUserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void FileUserDefaults::setValue(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_[key] = value;
    lastWriteSucceeded_ = write(key, value);
}

void FileUserDefaults::removeValue(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_.erase(key);
    lastWriteSucceeded_ = write(key, std::nullopt);
}

bool FileUserDefaults::lastWriteSucceeded() const {
    std::lock_guard lock(mutex_);
    return lastWriteSucceeded_;
}

bool FileUserDefaults::write(const std::string& key, const std::optional<nlohmann::json>& value) {
    const auto fail = [&](const std::string& why) {
        log_.error("Could not save \"" + key + "\" in " + file_.string() + ": " + why);
        return false;
    };
    try {
        quorvel::suite::createPrivateDirectories(file_.parent_path());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    const fs::path lockPath = file_.string() + ".lock";
    const int lockFd = openAt(AT_FDCWD, lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (lockFd < 0) return fail("cannot open the lock file: " + errnoText(-lockFd));
    UniqueFd lockOwner(lockFd);
    while (::flock(lockFd, LOCK_EX) != 0) {
        if (errno != EINTR) return fail("cannot lock: " + errnoText(errno));
    }

    FileRead current = readDomainFile(file_);
    if (current.state == FileState::unreadable) return fail("the file is left as it is because " + current.reason);
    if (current.state == FileState::corrupt) {
        std::string keptAs;
        if (!keepAside(file_, keptAs)) return fail("it does not parse and cannot be moved aside");
        log_.error("The settings file " + file_.string() + " did not parse; kept as " + keptAs);
    }
    nlohmann::json merged = std::move(current.object);
    if (value) merged[key] = *value;
    else merged.erase(key);

    std::string text;
    try {
        text = quorvel::writeJson(merged, quorvel::JsonStyle{.pretty = true, .escapeSlashes = false});
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    text += '\n';
    std::string reason;
    if (!replaceAtomically(file_, text, reason)) return fail(reason);
    // Other processes' keys as they stand now; ours as just written.
    values_ = std::move(merged);
    return true;
}

}  // namespace brenlix::app
