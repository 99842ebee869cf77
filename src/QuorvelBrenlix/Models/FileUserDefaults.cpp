/*
 * Keeps one settings domain in memory and mirrors each change to its JSON file. The first access
 * loads the file; later reads come from `values_`, which a successful write replaces with the
 * file's new content, including keys other processes changed. A change reaches memory before the
 * file, so after a failed write the new value is still readable here.
 */
#include "QuorvelBrenlix/Models/FileUserDefaults.h"

#include "Foundation/LockedJsonDocument.h"
#include "Foundation/PasswordHome.h"
#include "QuorvelSuite/SuiteFolder.h"

#include <map>

namespace brenlix::app {
namespace fs = std::filesystem;

std::optional<fs::path> FileUserDefaults::folder(const Environment& environment) {
    // An unset, empty or relative value falls through to the home folder: "/conf" gives
    // /conf/quorvel, while "conf" is ignored.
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
    // The registry holds stores weakly: once the last user lets go, the next call builds a new
    // store, which reads the file again.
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
    // Set before the read, so an unusable file is not read again on every access; `values_` then
    // stays empty until something is set.
    loaded_ = true;
    auto read = quorvel::LockedJsonDocument(file_).read();
    if (read.status == quorvel::LockedJsonDocument::Read::Status::loaded) values_ = std::move(read.object);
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

// The caller holds `mutex_`. Failures, exceptions included, end as a log line and false, so
// setters do not throw on a failed save.
bool FileUserDefaults::write(const std::string& key, const std::optional<nlohmann::json>& value) {
    const auto fail = [&](const std::string& why) {
        log_.error("Could not save \"" + key + "\" in " + file_.string() + ": " + why);
        return false;
    };
    try {
        quorvel::suite::createPrivateDirectories(file_.parent_path());
        const quorvel::LockedJsonDocument document(file_);
        nlohmann::json merged;
        // Only this key changes; everything else is what the file holds now.
        const auto outcome = document.update([&](const nlohmann::json& current) -> std::optional<std::string> {
            merged = current;
            if (value) merged[key] = *value;
            else merged.erase(key);
            return merged.dump();
        });
        // The document logs where it kept an unusable file.
        if (!outcome.written) return fail("nothing was written");
        // Moved in only after the file was written, so a failed update cannot replace the cache
        // with a merge that was never stored.
        values_ = std::move(merged);
        return true;
    } catch (const quorvel::JsonDocumentRefused& refused) {
        return fail(std::string("the file is left as it is: ") + refused.what());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

}  // namespace brenlix::app
