#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace brenlix::app {

// The program is two executables: `quorvel-brenlix`, which answers
// "--snapshot-json" and checks the options without loading any desktop
// library, and the desktop app, which it becomes (same process, same pid)
// for every other start. So a headless snapshot costs no Qt start-up.
inline constexpr const char* desktopProgramName = "quorvel-brenlix-desktop";

// Where the desktop program is looked for, beside this executable first
// (the build tree), then in the installed libexec folder.
std::vector<std::string> desktopProgramCandidates(const std::string& thisExecutable);

// Replaces this process with the desktop program, with the same arguments.
// Returns only on failure: prints one "QuorvelBrenlix: " line on `err` and
// answers 1.
int execDesktopProgram(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace brenlix::app
