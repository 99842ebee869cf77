#pragma once

// Temporary folders and tree snapshots for the cleanup tests. Everything a
// test creates lives below one mkdtemp folder under /tmp and is removed with
// it; removal never follows links.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "BrenlixCore/Cleanup/FileOperations.h"
#include "BrenlixCore/Cleanup/Linux/LiveFileOperations.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::cleanuptest {

using TempFolder = ::quorvel::testing::TemporaryFolder;

inline void makeFolders(const std::string& path) {
    std::filesystem::create_directories(path);
}

using ::quorvel::testing::readFile;
using ::quorvel::testing::writeFile;

inline void makeLink(const std::string& target, const std::string& link) {
    std::filesystem::create_symlink(target, link);
}

inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

inline FileIdentity identity(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat failed: " + path);
    return FileIdentity{st.st_dev, st.st_ino, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)};
}

inline DeletionTarget targetFor(const std::string& path) {
    return DeletionTarget{path, identity(path), nullptr};
}

// An item a cleanup checked and a decoy of the same kind beside it: files
// reading "checked" and "decoy", or a folder holding a "checked" file and an
// empty folder.
inline void makeItemAndDecoy(const std::string& item, const std::string& decoy, bool folders) {
    if (folders) {
        writeFile(item + "/data", "checked");
        makeFolders(decoy);
    } else {
        writeFile(item, "checked");
        writeFile(decoy, "decoy");
    }
}

// Every entry below `root` by relative path: its type, mode and content (files),
// or its target (links). Links are never followed.
using TreeState = std::map<std::string, std::string>;

inline TreeState snapshot(const std::string& root) {
    TreeState state;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string full = it->path().string();
        const std::string relative = full.substr(root.size() + 1);
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) continue;
        std::ostringstream entry;
        entry << std::oct << (st.st_mode & 07777) << std::dec << ' ';
        if (S_ISLNK(st.st_mode))
            entry << "link -> " << std::filesystem::read_symlink(full).string();
        else if (S_ISDIR(st.st_mode))
            entry << "folder";
        else if (S_ISREG(st.st_mode))
            entry << "file " << readFile(full);
        else
            entry << "other";
        state[relative] = entry.str();
    }
    return state;
}

// Percent-decoding as a file manager reads the Path key.
inline std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace brenlix::cleanuptest
