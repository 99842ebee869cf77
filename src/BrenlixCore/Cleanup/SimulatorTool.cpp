/*
 * Runs two fixed command lines through a replaceable runner and reduces each result to what a
 * caller needs: a folder or nothing, or a status with one message. An empty runner is replaced by
 * runLive, since calling an empty std::function would throw.
 */
#include "BrenlixCore/Cleanup/SimulatorTool.h"

namespace brenlix::SimulatorTool {

ToolResult runLive(const std::string& executable, const std::vector<std::string>& arguments) {
    return runTool(executable, arguments);
}

std::string trimmed(const std::string& text) {
    constexpr const char* blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    // An all-blank text leaves here, because substr would throw on a start of npos.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<std::string> developerDirectory(const Runner& run) {
    const ToolResult result = (run ? run : Runner(runLive))(developerDirectoryTool, {"-p"});
    if (result.status != 0) return std::nullopt;
    std::string folder = trimmed(result.standardOutput);
    // Blank output counts as no folder even with status 0.
    if (folder.empty()) return std::nullopt;
    return folder;
}

ToolOutcome deleteUnavailable(const Runner& run) {
    const ToolResult result = (run ? run : Runner(runLive))(simulatorTool, {"simctl", "delete", "unavailable"});
    const std::string& chosen = result.standardError.empty() ? result.standardOutput : result.standardError;
    return ToolOutcome{result.status, trimmed(chosen)};
}

}  // namespace brenlix::SimulatorTool
