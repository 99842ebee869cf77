/*
 * Builds the folder tree the cleanup tests work on and gives them the paths, files, links and
 * block counts they compare against. Constructing a tree makes both the home and the outside
 * folder, so a test can start filling them at once. The path helpers only compute names, while the
 * folder, write and link helpers touch the disk.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::testing {

// A throwaway folder under /tmp with a stand-in home folder and a folder
// beside it for things that lie outside the home.
class ScratchTree {
public:
    ScratchTree() : folder_("brenlix-cleanup"), root_(folder_.path()) {
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(outside());
    }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    std::filesystem::path root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path outside() const { return root_ / "outside"; }
    std::filesystem::path inHome(const std::string& relative) const { return home() / relative; }

    // Hands its argument back, so a test can create a folder and use its path in one expression. A
    // folder that already exists is no error.
    std::filesystem::path folder(const std::filesystem::path& path) const {
        std::filesystem::create_directories(path);
        return path;
    }
    std::filesystem::path homeFolder(const std::string& relative) const { return folder(inHome(relative)); }

    static void write(const std::filesystem::path& path, const std::string& bytes) {
        quorvel::testing::writeFile(path, bytes);
    }

    // The target isn't checked and may be missing, but an existing entry at the link's own path
    // makes this throw.
    static void link(const std::filesystem::path& target, const std::filesystem::path& at) {
        std::filesystem::create_directories(at.parent_path());
        std::filesystem::create_symlink(target, at);
    }

    // lstat doesn't follow a final link, so a link yields its own blocks. Linux counts st_blocks
    // in units of 512 bytes, whatever the file system's block size.
    static std::uint64_t allocatedOf(const std::filesystem::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat failed: " + path.string());
        return static_cast<std::uint64_t>(st.st_blocks) * 512u;
    }

private:
    // Must stay declared before root_, which is initialised from its path.
    quorvel::testing::TemporaryFolder folder_;
    std::filesystem::path root_;
};

}  // namespace brenlix::testing
