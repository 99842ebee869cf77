#pragma once

// A private folder under /tmp for one test, removed with everything in it.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace quorvel::testing {

class TemporaryFolder {
public:
    // The folder is named /tmp/<prefix>-XXXXXX.
    explicit TemporaryFolder(std::string_view prefix = "quorvel-test") {
        std::string pattern = "/tmp/" + std::string(prefix) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // The resolved form, so that paths compare equal to real paths.
        path_ = std::filesystem::canonical(pattern);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        makeWritable();
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` inside the folder, as text.
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

private:
    // Tests lock folders to provoke failures; opening them again lets the
    // removal reach everything. Links are never followed.
    void makeWritable() const {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }

    std::filesystem::path path_;
};

}  // namespace quorvel::testing
