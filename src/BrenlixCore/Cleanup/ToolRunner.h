#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace brenlix {

struct ToolResult {
    std::int32_t status = -1;    // exit status; 128 + signal when killed by one; -1 launch failure or time out
    std::string standardOutput;  // UTF-8, invalid bytes replaced
    std::string standardError;   // on failure: what went wrong
    bool timedOut = false;
    bool operator==(const ToolResult&) const = default;
};

inline constexpr std::chrono::milliseconds defaultToolTimeLimit{std::chrono::seconds(120)};

// Runs `executable` (a path, no search, no shell) with `arguments` (program
// name not included). Standard input is inherited; both output pipes are
// drained at the same time so a chatty child cannot block. A child still
// running after `timeLimit` is killed: status -1, timedOut, and a standard
// error text that says it timed out. Never throws.
ToolResult runTool(const std::string& executable, const std::vector<std::string>& arguments,
                   std::chrono::milliseconds timeLimit = defaultToolTimeLimit);

}  // namespace brenlix
