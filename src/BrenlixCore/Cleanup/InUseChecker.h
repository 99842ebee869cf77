#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BrenlixCore/Monitor/ProcessReader.h"

namespace brenlix {

// One process that uses a path.
struct ProcessUse {
    std::int32_t pid = 0;
    std::string name;  // the process name, or "pid <n>" when it cannot be read
    bool operator==(const ProcessUse&) const = default;
};

void to_json(nlohmann::json& json, const ProcessUse& use);
void from_json(const nlohmann::json& json, ProcessUse& use);

// Which other processes use a resolved path: run from it, work in it, name
// it in their arguments, or hold files inside it open or mapped.
namespace InUseChecker {

// The running system, leaving out this process.
std::vector<ProcessUse> processesUsing(const std::string& realPath);
bool uses(std::int32_t pid, const std::string& realPath);

std::vector<ProcessUse> processesUsing(const ProcessReader& reader, const std::string& realPath, std::int32_t ownPid);
// Through `reader`, leaving out this process.
std::vector<ProcessUse> processesUsing(const ProcessReader& reader, const std::string& realPath);
bool uses(const ProcessReader& reader, std::int32_t pid, const std::string& realPath);

// Lexical standardisation: repeated slashes, "." and ".." components and a
// trailing slash removed. Relative paths are returned unchanged.
std::string standardized(const std::string& path);

}  // namespace InUseChecker
}  // namespace brenlix
