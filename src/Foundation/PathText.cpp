/*
 * Splits, normalises and compares paths as plain text. components() does the splitting for
 * standardized() and lastComponent(), and standardized() gives isWithin() and parentPath() a
 * single spelling to compare or cut. replacingLeadingFolder() matches its arguments as given, with
 * no standardising first.
 */
#include "Foundation/PathText.h"

namespace quorvel::pathtext {

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        const std::size_t start = i;
        while (i < path.size() && path[i] != '/') ++i;
        if (i > start) parts.emplace_back(path.substr(start, i - start));
    }
    return parts;
}

std::string standardized(std::string_view path) {
    if (path.empty()) return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string> kept;
    for (auto& part : components(path)) {
        if (part == ".") continue;
        if (part == "..") {
            // A ".." that was kept cannot be cancelled by the next one, so "../../a" stays whole,
            // while "a/../../b" drops "a" with the first ".." and becomes "../b".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            if (absolute) continue;  // nothing above "/"
        }
        kept.push_back(std::move(part));
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    // A relative path that cancels out, such as "a/..", leaves no components and becomes "."; an
    // absolute one already holds "/".
    if (out.empty()) out = ".";
    return out;
}

bool isWithin(std::string_view path, std::string_view root) {
    const std::string p = standardized(path);
    const std::string r = standardized(root);
    if (p.empty() || r.empty()) return false;
    // "/" needs its own case because it ends in the separator: for "/a" the boundary test below
    // would look at 'a' and fail.
    if (r == "/") return p.front() == '/';
    if (p.size() < r.size() || p.compare(0, r.size(), r) != 0) return false;
    return p.size() == r.size() || p[r.size()] == '/';
}

std::string lastComponent(std::string_view path) {
    const auto parts = components(path);
    return parts.empty() ? std::string() : parts.back();
}

std::string parentPath(std::string_view path) {
    const std::string s = standardized(path);
    const auto slash = s.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return s.substr(0, slash);
}

std::string replacingLeadingFolder(std::string_view path, std::string_view prefix, std::string_view replacement) {
    // A prefix ending in "/" matches only a path equal to it or one with a second slash there:
    // "/a/" leaves "/a/b" unchanged, as the byte after the prefix is 'b'.
    if (prefix.empty() || prefix == "/" || path.size() < prefix.size() || path.substr(0, prefix.size()) != prefix)
        return std::string(path);
    if (path.size() != prefix.size() && path[prefix.size()] != '/') return std::string(path);
    std::string out(replacement);
    out.append(path.substr(prefix.size()));
    return out;
}

}  // namespace quorvel::pathtext
