#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QuorvelSuite/SuiteApp.h"

namespace quorvel::suite {

// One shared suite folder. The path is kept absolute with "." and ".."
// resolved lexically (links are not resolved) and without a trailing "/",
// so spellings of one folder compare equal.
class SuiteFolder {
public:
    explicit SuiteFolder(const std::filesystem::path& url);

    const std::filesystem::path& url() const { return url_; }
    std::filesystem::path glancesURL() const;             // url/glances
    std::filesystem::path lockURL() const;                // url/host.lock
    std::filesystem::path settingsURL() const;            // url/settings.json
    std::filesystem::path glanceURL(SuiteApp app) const;  // url/glances/<id>.json

    // Creates the folder (missing parents included) and its "glances"
    // directory; directories it creates get mode 0700. An existing directory
    // is no error. Removes this user's temporary files that killed writers
    // left in both over a minute ago. Throws std::filesystem::filesystem_error.
    void prepare() const;

    // The real user's home: the password database entry of the real uid;
    // when that has no absolute home, $HOME if absolute, else "/".
    static std::filesystem::path realHome();
    // home + ".local/share/Quorvel/Suite"
    static SuiteFolder plain(const std::filesystem::path& home);
    // App-group containers do not exist on Linux: always nothing.
    static std::optional<SuiteFolder> group(const std::string& identifier);
    // "APP_SANDBOX_CONTAINER_ID" is present in the environment (any value).
    static bool isSandboxed();
    // The folders this process can use, the plain one first.
    static std::vector<SuiteFolder> reachable(const std::optional<std::string>& groupIdentifier);
    // The same rule over given inputs.
    static std::vector<SuiteFolder> reachable(bool sandboxed, const std::filesystem::path& home,
                                              const std::optional<SuiteFolder>& groupFolder);

    // Home rule of realHome() over given inputs (nullptr: no entry / unset).
    static std::filesystem::path homeFrom(const char* passwordHome, const char* environmentHome);

    friend bool operator==(const SuiteFolder&, const SuiteFolder&) = default;

private:
    std::filesystem::path url_;
};

// Creates `path` and every missing parent; directories created here get mode
// 0700. Throws std::filesystem::filesystem_error (ENOTDIR when a component
// exists but is not a directory).
void createPrivateDirectories(const std::filesystem::path& path);

}  // namespace quorvel::suite

template <>
struct std::hash<quorvel::suite::SuiteFolder> {
    std::size_t operator()(const quorvel::suite::SuiteFolder& folder) const noexcept {
        return std::hash<std::string>{}(folder.url().native());
    }
};
