/*
 * Lists the numeric entries of the proc folder, sorts them and keeps the pids for which
 * `bundlePathOf_` gives a path; an unset function or an unreadable folder gives an empty list.
 */
#include "QuorvelBrenlix/Services/Linux/ProcRunningApps.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>

#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix::app {

std::vector<RunningApp> ProcRunningApps::list() const {
    using namespace quorvel::linuxio;
    std::vector<RunningApp> apps;
    if (!bundlePathOf_) return apps;
    const int fd = openAt(AT_FDCWD, procRoot_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return apps;
    UniqueFd proc(fd);
    std::vector<DirEntry> entries;
    if (listEntries(proc.get(), entries) < 0) return apps;
    std::vector<std::int32_t> pids;
    for (const DirEntry& entry : entries) {
        std::int32_t pid = 0;
        const char* end = entry.name.data() + entry.name.size();
        const auto parsed = std::from_chars(entry.name.data(), end, pid);
        // The whole name must be a positive number: "12" passes, "12a" stops before the end, and
        // "self" or an overflowing number gives an error.
        if (parsed.ec == std::errc() && parsed.ptr == end && pid > 0) pids.push_back(pid);
    }
    // Directory order is not promised to be numeric, so the pid order is made here.
    std::sort(pids.begin(), pids.end());
    for (std::int32_t pid : pids) {
        if (std::optional<std::string> path = bundlePathOf_(pid)) apps.push_back({pid, std::move(path)});
    }
    return apps;
}

}  // namespace brenlix::app
