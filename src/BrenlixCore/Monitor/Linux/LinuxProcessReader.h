#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "BrenlixCore/Monitor/ProcessReader.h"

namespace brenlix {

// The /proc implementation. `procRoot` is "/proc" on a live system; tests
// point it at a fixture tree.
std::shared_ptr<const ProcessReader> makeLinuxProcessReader(std::string procRoot = "/proc");

struct LinuxProcessReaderOptions {
    // How many descriptors sampling passes may keep open between passes;
    // absent: half the soft RLIMIT_NOFILE. Past it, files are read by path.
    std::optional<std::size_t> descriptorBudget;
    // Descriptors are kept only on procfs unless this is set.
    bool keepOutsideProcfs = false;
};
std::shared_ptr<const ProcessReader> makeLinuxProcessReader(std::string procRoot,
                                                            const LinuxProcessReaderOptions& options);

// The descriptors a reader made above keeps open now; 0 for other readers.
std::size_t keptDescriptors(const ProcessReader& reader);

}  // namespace brenlix
