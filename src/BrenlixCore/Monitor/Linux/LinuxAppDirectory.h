#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/AppDirectory.h"

namespace brenlix {

struct LinuxAppDirectoryOptions {
    // The control-group file system: unified ("cgroup.controllers" at its
    // top), or the "unified" or "systemd" hierarchy below it.
    std::string cgroupRoot = "/sys/fs/cgroup";
    // Folders holding "applications/", most important first.
    std::vector<std::string> dataFolders;
    // Where a program named without a slash is looked for.
    std::vector<std::string> searchPath;
};

// The options of this session: $XDG_DATA_HOME (else ~/.local/share), then
// $XDG_DATA_DIRS (else /usr/local/share and /usr/share); $PATH.
LinuxAppDirectoryOptions appDirectoryOptionsFromEnvironment();

std::shared_ptr<AppDirectory> makeLinuxAppDirectory(LinuxAppDirectoryOptions options);

}  // namespace brenlix
