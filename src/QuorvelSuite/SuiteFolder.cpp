/*
 * Derives the locations of the shared files from one base path and decides which base folders a
 * process can use. The constructor standardises the path once, so the derived locations and
 * comparisons all rest on that form. Only prepare() changes anything on disk.
 */
#include "QuorvelSuite/SuiteFolder.h"

#include "Foundation/LockedJsonDocument.h"
#include "Foundation/PathText.h"

namespace quorvel::suite {
namespace fs = std::filesystem;

namespace {

// Absolute, then the one lexical standard form ("/a/b/" and "/a/./b" name
// one folder; links are not resolved).
fs::path standardized(const fs::path& input) {
    // A relative input is bound to the working directory of this moment; changing directory later
    // does not move the folder.
    const fs::path path = input.is_absolute() ? input : fs::absolute(input);
    return fs::path(quorvel::pathtext::standardized(path.native()));
}

}  // namespace

SuiteFolder::SuiteFolder(const fs::path& url) : url_(standardized(url)) {}

fs::path SuiteFolder::glancesURL() const {
    return url_ / "glances";
}
fs::path SuiteFolder::lockURL() const {
    return url_ / "host.lock";
}
fs::path SuiteFolder::settingsURL() const {
    return url_ / "settings.json";
}
fs::path SuiteFolder::glanceURL(SuiteApp app) const {
    return glancesURL() / glanceFileName(app);
}

void SuiteFolder::prepare() const {
    createPrivateDirectories(url_);
    createPrivateDirectories(glancesURL());
    // Writers killed mid-write leave their temporary files behind.
    quorvel::removeStaleTemporaryFiles(url_);
    quorvel::removeStaleTemporaryFiles(glancesURL());
}

SuiteFolder SuiteFolder::plain(const fs::path& home) {
    return SuiteFolder(home / ".local" / "share" / "Quorvel" / "Suite");
}

fs::path SuiteFolder::homeFrom(const char* passwordHome, const char* environmentHome) {
    // Empty and relative texts count as no home: "" with "/home/u" gives /home/u, and nullptr with
    // "work" gives "/".
    const auto absolute = [](const char* text) { return text != nullptr && text[0] == '/'; };
    if (absolute(passwordHome)) return fs::path(passwordHome);
    if (absolute(environmentHome)) return fs::path(environmentHome);
    return fs::path("/");
}

std::vector<SuiteFolder> SuiteFolder::reachable(const std::optional<std::string>& groupIdentifier) {
    const bool sandboxed = isSandboxed();
    std::optional<SuiteFolder> groupFolder;
    if (groupIdentifier) groupFolder = group(*groupIdentifier);
    // The empty path given for a sandboxed process is never used, since the overload below then
    // skips the plain folder.
    return reachable(sandboxed, sandboxed ? fs::path() : realHome(), groupFolder);
}

std::vector<SuiteFolder> SuiteFolder::reachable(bool sandboxed, const fs::path& home,
                                                const std::optional<SuiteFolder>& groupFolder) {
    // Stays empty for a sandboxed process without a group folder, so callers must cope with having
    // no folder at all.
    std::vector<SuiteFolder> folders;
    if (!sandboxed) folders.push_back(plain(home));
    if (groupFolder) folders.push_back(*groupFolder);
    return folders;
}

}  // namespace quorvel::suite
