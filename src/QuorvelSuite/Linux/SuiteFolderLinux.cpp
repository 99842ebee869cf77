/*
 * Provides the Linux answers to where the user's home is and whether the process is sandboxed, and
 * creates directory trees with private modes. The home lookup only gathers two candidates and
 * leaves the choice to homeFrom(). SuiteFolder::prepare() relies on createPrivateDirectories() for
 * both of its directories.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "Foundation/PasswordHome.h"
#include "QuorvelSuite/SuiteFolder.h"

namespace quorvel::suite {
namespace fs = std::filesystem;

fs::path SuiteFolder::realHome() {
    // The password entry, not $HOME: a sandbox may point $HOME elsewhere.
    const std::optional<std::string> passwordHome = quorvel::passwordDatabaseHome();
    return homeFrom(passwordHome ? passwordHome->c_str() : nullptr, std::getenv("HOME"));
}

std::optional<SuiteFolder> SuiteFolder::group(const std::string&) {
    return std::nullopt;
}

bool SuiteFolder::isSandboxed() {
    return std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr;
}

void createPrivateDirectories(const fs::path& target) {
    // Resolving ".." before the walk means "/a/x/../b" creates /a and /a/b, but not /a/x.
    const fs::path path = target.lexically_normal();
    fs::path current;
    for (const auto& component : path) {
        // A path with a trailing "/" ends in an empty component.
        if (component.empty()) continue;
        current /= component;
        if (current == current.root_path()) continue;
        if (::mkdir(current.c_str(), 0700) == 0) {
            // The umask may have taken bits away; the suite wants exactly 0700.
            if (::chmod(current.c_str(), 0700) != 0) {
                throw fs::filesystem_error("cannot set permissions", current,
                                           std::error_code(errno, std::generic_category()));
            }
            continue;
        }
        // Saved at once, because the stat() below may overwrite errno and the mkdir() error is the
        // one to report.
        const int error = errno;
        struct stat status {};
        // stat() follows links, so a link to a directory passes as a directory. An existing
        // directory keeps the mode it has.
        if (error == EEXIST && ::stat(current.c_str(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) continue;
            throw fs::filesystem_error("cannot create directory", current,
                                       std::error_code(ENOTDIR, std::generic_category()));
        }
        throw fs::filesystem_error("cannot create directory", current, std::error_code(error, std::generic_category()));
    }
}

}  // namespace quorvel::suite
