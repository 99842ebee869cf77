/*
 * Answers whether a process uses a path by asking a ProcessReader for its executable, working
 * directory, arguments and open files, stopping at the first match. Paths are normalised lexically
 * and, if that does not match, resolved through links before being compared with the item.
 * processesUsing runs this over the reader's process list and names the matches. The reader is
 * queried afresh on each call, so an answer describes only that moment.
 */
#include "BrenlixCore/Cleanup/InUseChecker.h"

#include <optional>

#include "BrenlixCore/Cleanup/SafetyPolicy.h"
#include "Foundation/Utf8.h"

namespace brenlix {

void to_json(nlohmann::json& json, const ProcessUse& use) {
    json = {{"pid", use.pid}, {"name", use.name}};
}

// Throws when a key is missing or has the wrong type; pid is assigned first, so a bad name leaves
// `use` half filled.
void from_json(const nlohmann::json& json, ProcessUse& use) {
    use.pid = json.at("pid").get<std::int32_t>();
    use.name = json.at("name").get<std::string>();
}

namespace InUseChecker {

// Works on the text alone and never touches the disk. "/a/./b/../c/" keeps a, drops ".", pushes
// then pops b, and yields "/a/c".
std::string standardized(const std::string& path) {
    if (path.empty() || path.front() != '/') return path;
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t end = std::min(path.find('/', i), path.size());
        const std::string part = path.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." at the root has nothing to pop and is dropped, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const auto& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

namespace {

// The lexical test comes first because it needs no disk access and still works for a path that no
// longer exists; resolving then catches a candidate that reaches the item through a link. Relative
// candidates never match, so callers join them to a working directory first.
bool touches(const std::string& candidate, const std::string& item) {
    if (candidate.empty() || candidate.front() != '/') return false;
    const std::string normal = standardized(candidate);
    if (isWithin(normal, item)) return true;
    const std::optional<std::string> resolved = brenlix::realPath(normal);
    return resolved && isWithin(*resolved, item);
}

}  // namespace

bool uses(const ProcessReader& reader, std::int32_t pid, const std::string& item) {
    if (item.empty()) return false;
    // The reader hands out paths as valid UTF-8, so a name that is not is
    // also looked for in its repaired form: a use must never be missed.
    const std::string repaired = quorvel::isValidUtf8(item) ? std::string() : quorvel::repairUtf8(item);
    const auto touchesItem = [&](const std::string& candidate) {
        return touches(candidate, item) || (!repaired.empty() && touches(candidate, repaired));
    };
    // A plain substring search, so an option such as "--dir=/home/u/x" is found although it does
    // not begin with a slash.
    const auto namesItem = [&](const std::string& text) {
        return text.find(item) != std::string::npos || (!repaired.empty() && text.find(repaired) != std::string::npos);
    };

    if (const auto exe = reader.executablePath(pid); exe && touchesItem(*exe)) return true;
    const std::optional<std::string> cwd = reader.currentDirectory(pid);
    if (cwd && touchesItem(*cwd)) return true;

    if (const auto args = reader.arguments(pid); args && !args->empty()) {
        for (const std::string& arg : *args) {
            if (namesItem(arg)) return true;
            if (!arg.empty() && arg.front() == '/') {
                if (touchesItem(arg)) return true;
            } else if (cwd && !arg.empty() && arg.front() != '-' &&
                       (arg.find('/') != std::string::npos || arg == "node_modules")) {
                // A relative argument means something only against the process's own directory:
                // "build/x.js" run in "/home/u/p" is tested as "/home/u/p/build/x.js".
                if (touchesItem(*cwd + "/" + arg)) return true;
            }
        }
    }

    // A package manager writing into a cache from elsewhere shows only here.
    // The kernel reports these paths resolved, so no further resolution.
    for (const std::string& file : reader.openFiles(pid))
        if (isWithin(file, item) || (!repaired.empty() && isWithin(file, repaired))) return true;
    return false;
}

std::vector<ProcessUse> processesUsing(const ProcessReader& reader, const std::string& item, std::int32_t ownPid) {
    std::vector<ProcessUse> found;
    for (const std::int32_t pid : reader.allPIDs()) {
        // Skipping our own pid before calling uses keeps this process's own open files from
        // counting as a use.
        if (pid == ownPid || !uses(reader, pid, item)) continue;
        const auto info = reader.bsdInfo(pid);
        found.push_back(ProcessUse{pid, info && !info->name.empty() ? info->name : "pid " + std::to_string(pid)});
    }
    return found;
}

}  // namespace InUseChecker
}  // namespace brenlix
