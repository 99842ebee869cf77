/*
 * Connects the FileOperations interface to the Linux trash and removal functions, and works out
 * the trash settings they need. Each operation passes on the stored moment hook, so a hook set
 * later applies from the next call.
 */
#include "BrenlixCore/Cleanup/Linux/LiveFileOperations.h"

#include <unistd.h>

#include <cstdlib>

#include "BrenlixCore/Cleanup/HomeFolder.h"
#include "BrenlixCore/Cleanup/Linux/Descriptors.h"
#include "BrenlixCore/Cleanup/Linux/FreedesktopTrash.h"
#include "BrenlixCore/Cleanup/Linux/RemoveTree.h"

namespace brenlix {

namespace {

// The deepest mount point that holds the path.
std::optional<std::string> mountPointHolding(const std::string& realPath) {
    std::optional<std::string> best;
    // The longest match wins: with "/", "/mnt" and "/mnt/usb" mounted, "/mnt/usb/x" gives
    // "/mnt/usb". An unreadable mount table counts as empty and yields nothing.
    for (const std::string& point : linuxfs::mountPoints().value_or(std::vector<std::string>{})) {
        if (linuxfs::isWithinPath(realPath, point) && (!best || point.size() > best->size())) best = point;
    }
    return best;
}

}  // namespace

TrashSettings TrashSettings::forCurrentUser() {
    TrashSettings settings;
    if (auto home = HomeFolder::fromPasswordDatabase()) settings.home = home->string();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is ignored. If no home is known either, dataHome stays empty, and
    // openHomeTrash then reports no home trash, which leaves the top folder's trash to be tried.
    if (xdg && xdg[0] == '/')
        settings.dataHome = xdg;
    else if (!settings.home.empty())
        settings.dataHome = settings.home + "/.local/share";
    settings.uid = static_cast<unsigned>(::getuid());
    settings.topdirOf = mountPointHolding;
    return settings;
}

LiveFileOperations::LiveFileOperations() : settings_(TrashSettings::forCurrentUser()) {}

LiveFileOperations::LiveFileOperations(TrashSettings settings) : settings_(std::move(settings)) {
    // Fills in the mount table lookup only when the caller gave none.
    if (!settings_.topdirOf) settings_.topdirOf = mountPointHolding;
}

void LiveFileOperations::moveToTrash(const DeletionTarget& target) {
    linuxfs::moveToTrash(target, settings_, moment_);
}

void LiveFileOperations::removePermanently(const DeletionTarget& target) {
    linuxfs::removePermanently(target, moment_);
}

std::optional<std::uint64_t> LiveFileOperations::removePermanentlyCounting(const DeletionTarget& target) {
    return linuxfs::removePermanently(target, moment_);
}

}  // namespace brenlix
