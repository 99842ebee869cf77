/*
 * Fills in the defaults for the in-use queries, the live process reader and this process's own id,
 * and hands over to the overloads that take them explicitly.
 */
#include "BrenlixCore/Cleanup/InUseChecker.h"

#include <unistd.h>

namespace brenlix::InUseChecker {

std::vector<ProcessUse> processesUsing(const std::string& item) {
    return processesUsing(liveProcessReader(), item, static_cast<std::int32_t>(::getpid()));
}

std::vector<ProcessUse> processesUsing(const ProcessReader& reader, const std::string& item) {
    return processesUsing(reader, item, static_cast<std::int32_t>(::getpid()));
}

bool uses(std::int32_t pid, const std::string& item) {
    return uses(liveProcessReader(), pid, item);
}

}  // namespace brenlix::InUseChecker
