#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/ToolRunner.h"

namespace brenlix {

struct ToolOutcome {
    std::int32_t status = 0;
    std::string message;
    bool operator==(const ToolOutcome&) const = default;
};

// The two developer command-line tools the catalog and the cleaner need.
namespace SimulatorTool {

inline constexpr const char* developerDirectoryTool = "/usr/bin/xcode-select";
inline constexpr const char* simulatorTool = "/usr/bin/xcrun";

using Runner = std::function<ToolResult(const std::string&, const std::vector<std::string>&)>;
ToolResult runLive(const std::string& executable, const std::vector<std::string>& arguments);

// "xcode-select -p": the trimmed output on status 0, absent otherwise.
std::optional<std::string> developerDirectory(const Runner& run = runLive);

// "xcrun simctl delete unavailable": the status and standard error when it
// is not empty, else standard output, trimmed.
ToolOutcome deleteUnavailable(const Runner& run = runLive);

// Trims spaces, tabs, line feeds and carriage returns at both ends.
std::string trimmed(const std::string& text);

}  // namespace SimulatorTool
}  // namespace brenlix
