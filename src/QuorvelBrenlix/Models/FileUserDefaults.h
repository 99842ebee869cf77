#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Foundation/Log.h"
#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Models/UserDefaults.h"

namespace brenlix::app {

// A user-defaults domain kept as one JSON object in
// <config>/quorvel/<domain>.json, <config> being $XDG_CONFIG_HOME when it is
// absolute, else ~/.config.
//
// Every write is a locked update of the document (quorvel::LockedJsonDocument):
// the file is read again under the lock beside it, only the key being
// written changes and the file is replaced atomically (mode 0600), so
// processes writing one domain lose nothing. A file that cannot be used (not
// a JSON object) is kept beside the new one under a dated name by the next
// write, never silently replaced; a file that cannot be read (a link, not a
// regular file, no permission, another user's) is left alone and the write
// fails with a log line.
class FileUserDefaults final : public UserDefaults {
public:
    static constexpr std::string_view standardDomain = "com.quorvel.brenlix";
    static constexpr std::string_view qaDomain = "com.quorvel.brenlix.qa";

    // The folder of the domain files; nothing when no absolute config or home
    // folder is known.
    static std::optional<std::filesystem::path> folder(const Environment& environment);
    // The one store of `domain` for that folder in this process; nothing
    // when there is no folder.
    static std::shared_ptr<FileUserDefaults> shared(std::string_view domain, const Environment& environment);
    static std::shared_ptr<FileUserDefaults> shared(std::string_view domain);

    // A store over `file` (its folder is created 0700 on the first write).
    explicit FileUserDefaults(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void setValue(const std::string& key, nlohmann::json value) override;
    void removeValue(const std::string& key) override;

    // Whether the last write reached the file.
    bool lastWriteSucceeded() const;

private:
    void loadIfNeeded() const;
    bool write(const std::string& key, const std::optional<nlohmann::json>& value);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable nlohmann::json values_ = nlohmann::json::object();
    bool lastWriteSucceeded_ = true;
    quorvel::Logger log_{"com.quorvel.brenlix", "defaults"};
};

}  // namespace brenlix::app
