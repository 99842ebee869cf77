#pragma once

#include <ctime>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "BrenlixCore/Cleanup/FixtureTree.h"

namespace brenlix::cleanuptest {

// A .trashinfo file as the freedesktop.org Trash reads it back.
struct TrashInfo {
    std::string path;  // decoded
    std::time_t deletedAt = 0;
};

inline std::optional<TrashInfo> parseTrashInfo(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "[Trash Info]") return std::nullopt;
    std::optional<std::string> path, date;
    while (std::getline(lines, line)) {
        if (line.rfind("Path=", 0) == 0) path = line.substr(5);
        if (line.rfind("DeletionDate=", 0) == 0) date = line.substr(13);
    }
    if (!path || !date) return std::nullopt;
    // Only unreserved characters, "/" and %XX escapes may stand in the value.
    if (!std::regex_match(*path, std::regex("([A-Za-z0-9_.!~*'()/-]|%[0-9A-F]{2})+"))) return std::nullopt;
    std::tm local{};
    if (!strptime(date->c_str(), "%Y-%m-%dT%H:%M:%S", &local) ||
        !std::regex_match(*date, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d")))
        return std::nullopt;
    local.tm_isdst = -1;
    return TrashInfo{percentDecode(*path), std::mktime(&local)};
}

}  // namespace brenlix::cleanuptest
