#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/CleanupItem.h"
#include "BrenlixCore/Cleanup/CleanupReport.h"
#include "BrenlixCore/Cleanup/DeleteMode.h"
#include "BrenlixCore/Cleanup/FileOperations.h"
#include "BrenlixCore/Cleanup/InUseChecker.h"
#include "BrenlixCore/Cleanup/SafetyPolicy.h"
#include "BrenlixCore/Cleanup/SimulatorTool.h"
#include "Foundation/IsoDate.h"

namespace brenlix {

// The one place that deletes. Every item passes a fixed sequence of gates;
// each failing gate becomes a skip record, and a failing item never stops
// the run.
class Cleaner {
public:
    using ProcessesUsing = std::function<std::vector<ProcessUse>(const std::string& realPath)>;
    using FreeSpace = std::function<std::uint64_t()>;
    using DeleteSimulators = std::function<ToolOutcome()>;
    using RunningVirtualMachines = std::function<std::set<std::string>(const std::filesystem::path& home)>;
    using Progress = std::function<void(std::size_t position, const CleanupItem& item)>;
    using CancelProbe = std::function<bool()>;
    using Now = std::function<quorvel::WallClock::time_point()>;

    // With the default callbacks: the in-use checker, free bytes of the data
    // volume, the simulator tool and the virtual-machine scan of `home`.
    Cleaner(std::filesystem::path home, SafetyPolicy policy, std::shared_ptr<FileOperations> fileOperations);

    std::filesystem::path home;
    SafetyPolicy policy;
    std::shared_ptr<FileOperations> fileOperations;
    ProcessesUsing processesUsing;
    FreeSpace freeSpace;
    DeleteSimulators deleteUnavailableSimulators;
    RunningVirtualMachines runningVirtualMachineIDs;
    Now now;  // wall time of the report; the system clock by default

    CleanupReport run(const std::vector<CleanupItem>& items, const std::vector<std::filesystem::path>& allowedRoots,
                      DeleteMode mode, const Progress& progress = {}, const CancelProbe& isCancelled = {}) const;

    static std::uint64_t dataVolumeFreeBytes();
    static std::set<std::string> runningVirtualMachines(const std::filesystem::path& home);
    // "In use by a (pid 1), b (pid 2), c (pid 3) and 2 more".
    static std::string inUseReason(const std::vector<ProcessUse>& users);

    // The reason for an item whose entry is no longer the object that was
    // measured or found when it was offered.
    static constexpr const char* changedSinceOffered =
        "Changed since it was offered (another file or folder is in its place); nothing was touched";
};

}  // namespace brenlix
