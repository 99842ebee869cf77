/*
 * Builds a temporary folder with proc and sys inside, which tests fill with small files and pass
 * to a probe as its roots. The changing methods take paths relative to the root.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::testing {

// A throwaway folder under /tmp that stands in for /proc and /sys.
class SystemFixtureTree {
public:
    SystemFixtureTree() : folder_("brenlix-system"), root_(folder_.path()) {
        std::filesystem::create_directories(root_ / "proc");
        std::filesystem::create_directories(root_ / "sys");
    }
    SystemFixtureTree(const SystemFixtureTree&) = delete;
    SystemFixtureTree& operator=(const SystemFixtureTree&) = delete;

    std::string proc() const { return (root_ / "proc").string(); }
    std::string sys() const { return (root_ / "sys").string(); }
    std::filesystem::path root() const { return root_; }

    // Writes `text` at a path relative to the root, making its folders.
    void write(const std::string& relative, const std::string& text) const {
        quorvel::testing::writeFile(root_ / relative, text);
    }
    // Deletes a whole subtree. Errors go into the local code and are dropped, so a path that does
    // not exist is no failure.
    void remove(const std::string& relative) const {
        std::error_code ec;
        std::filesystem::remove_all(root_ / relative, ec);
    }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(root_ / relative); }
    // The parent folders come first because a link cannot be made in a missing folder. The target
    // is stored as given and need not exist.
    void symlink(const std::string& target, const std::string& relative) const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_directory_symlink(target, path);
    }

private:
    // Must stay declared before root_: members are initialised in declaration order, and root_ is
    // built from folder_.path().
    quorvel::testing::TemporaryFolder folder_;
    std::filesystem::path root_;
};

}  // namespace brenlix::testing
