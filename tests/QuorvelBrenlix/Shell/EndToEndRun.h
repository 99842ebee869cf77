#pragma once

// The real program driven by a script of scripts/ on a private X server:
// the tools the script needs, and the "ok <step>" / "fail <step> <why>"
// lines it writes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Support/ChildProcess.h"

namespace brenlix::app::testing {

inline bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The first of the tools that is not installed, or "" when all are.
inline std::string firstMissing(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (!onPath(tool)) return tool;
    return "";
}

inline std::string scriptPath(const std::string& name) {
    return std::string(QUORVEL_TEST_SOURCE_DIR) + "/QuorvelBrenlix/Shell/scripts/" + name;
}
inline std::string programPath() {
    return std::string(QUORVEL_BINARY_DIR) + "/src/QuorvelBrenlix/quorvel-brenlix";
}
inline std::string shotsFolder(const std::string& name) {
    return std::string(QUORVEL_BINARY_DIR) + "/screenshots/" + name;
}

// A script's run to its end: its last line for each step, every "fail"
// line, and the whole transcript for the failure messages.
struct ScriptRun {
    int status = -1;
    std::map<std::string, std::string> steps;
    std::vector<std::string> failures;
    std::string transcript;

    ::testing::AssertionResult ran(const std::string& step) const {
        if (steps.count(step)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << step << " did not run:\n" << transcript;
    }
    // A step that ran and whose last line is "ok".
    ::testing::AssertionResult passed(const std::string& step) const {
        const auto found = steps.find(step);
        if (found == steps.end()) return ran(step);
        if (found->second.rfind("ok ", 0) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << found->second << "\n" << transcript;
    }
};

// A script may wait a few minutes for a precondition (a panel on a loaded
// machine) before its next line; after its last line it has that long to
// end. Whatever it started goes with it.
constexpr std::chrono::minutes scriptPatience{4};

inline ScriptRun runScript(const std::string& program, const std::vector<std::string>& args) {
    quorvel::testing::ChildProcess::Options options;
    options.ownGroup = true;
    quorvel::testing::ChildProcess child(program, args, options);
    ScriptRun run;
    std::ostringstream transcript;
    for (std::string line; !(line = child.readLine(scriptPatience)).empty();) {
        transcript << line << "\n";
        std::istringstream words(line);
        std::string verdict, step;
        words >> verdict >> step;
        if (verdict == "ok" || verdict == "fail") run.steps[step] = line;
        if (verdict == "fail") run.failures.push_back(line);
    }
    run.status = child.wait(scriptPatience);
    run.transcript = transcript.str();
    return run;
}

// A script under a private session bus of its own.
inline ScriptRun runScriptUnderBus(const std::string& script, std::vector<std::string> args) {
    args.insert(args.begin(), {"--", "/bin/bash", script});
    return runScript("/usr/bin/dbus-run-session", args);
}

}  // namespace brenlix::app::testing
