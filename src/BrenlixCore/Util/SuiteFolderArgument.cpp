/*
 * Decides whether the folder named by a command-line argument is acceptable, and checks or creates
 * it. The resolve() over the arguments expands links, accepts only a path strictly below one of
 * the temporary roots, turns down the real suite folder and what lies below it, and changes
 * nothing on disk. Its result carries the folder and the root that accepted it, the pair check()
 * and claim() work on. These walk the components again through open descriptors, since the disk
 * may have changed in between.
 */
#include "BrenlixCore/Util/SuiteFolderArgument.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/PathText.h"

namespace brenlix::SuiteFolderArgument {
namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

bool exists(const std::string& path) {
    struct stat status {};
    // lstat sees the link itself, so a dangling link exists here; realPath() then fails on it and
    // the path is refused instead of being taken for a name still to be made.
    return ::lstat(path.c_str(), &status) == 0;
}

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
}

// The last component of `path` ("" for "/"), trailing slashes ignored.
std::pair<std::string, std::string> splitLast(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) return {std::string(), trimmed};
    std::string parent = trimmed.substr(0, slash);
    if (parent.empty()) parent = "/";
    return {parent, trimmed.substr(slash + 1)};
}

// The owner and mode a shared temporary folder demands of each component.
bool isOurPrivateDirectory(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Walks `folder` below `root` without following links: every existing
// component must be our private directory. The missing tail is made (0700)
// when `create` is set, else left for later.
bool walkBelow(const std::string& root, const std::string& folder, bool create) {
    if (!quorvel::pathtext::isWithin(folder, root) ||
        quorvel::pathtext::standardized(folder) == quorvel::pathtext::standardized(root))
        return false;
    const auto rootParts = quorvel::pathtext::components(root);
    const auto parts = quorvel::pathtext::components(folder);
    // The root is not put through isOurPrivateDirectory(): a shared /tmp, writable by all, would
    // fail it. Only the components below it must pass.
    quorvel::linuxio::UniqueFd current(quorvel::linuxio::openAt(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY));
    if (current.get() < 0) return false;
    for (std::size_t i = rootParts.size(); i < parts.size(); ++i) {
        const char* component = parts[i].c_str();
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;
        // Each name is opened relative to the directory already held open, so renaming a parent
        // meanwhile does not redirect the walk. A link in this place makes the open fail.
        int fd = quorvel::linuxio::openAt(current.get(), component, flags);
        const bool created = fd == -ENOENT;
        if (created) {
            if (!create) return true;
            if (::mkdirat(current.get(), component, 0700) != 0 && errno != EEXIST) return false;
            fd = quorvel::linuxio::openAt(current.get(), component, flags);
        }
        if (fd < 0) return false;
        quorvel::linuxio::UniqueFd next(fd);
        // The umask can take bits from the mode given to mkdirat; a umask of 0277 would leave
        // 0500.
        if (created && ::fchmod(next.get(), 0700) != 0) return false;
        // Checked after opening: what is checked is what the next step uses.
        if (!isOurPrivateDirectory(next.get())) return false;
        current = std::move(next);
    }
    return true;
}

std::string parentOf(const std::string& folder) {
    const auto slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

// Walks the path name by name as the kernel would, testing each link before going through it.
// `folder` stays an absolute path whose links are already expanded, which is why ".." can simply
// cut its last name.
bool followsForeignLink(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    std::vector<std::string> rest = splitComponents(path);
    std::reverse(rest.begin(), rest.end());  // a stack: the next component last
    std::string folder = "/";
    int links = 0;
    while (!rest.empty()) {
        const std::string component = std::move(rest.back());
        rest.pop_back();
        if (component == ".") continue;
        if (component == "..") {
            folder = parentOf(folder);
            continue;
        }
        const std::string next = folder == "/" ? "/" + component : folder + "/" + component;
        struct stat entry {};
        if (::lstat(next.c_str(), &entry) != 0) return false;  // the missing tail holds no link
        if (!S_ISLNK(entry.st_mode)) {
            folder = next;
            continue;
        }
        struct stat holder {};
        // A holder that cannot be examined counts as foreign, so the path is refused.
        if (::lstat(folder.c_str(), &holder) != 0) return true;
        // Mode 1777, usual for /tmp, is such a folder. Links owned by the current user or by the
        // folder's owner are still followed.
        const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
        if (shared && entry.st_uid != ::geteuid() && entry.st_uid != holder.st_uid) return true;
        if (++links > 40) return false;  // a loop: realpath refuses it anyway
        char target[PATH_MAX];
        const ssize_t n = ::readlink(next.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        const std::string_view text(target, static_cast<std::size_t>(n));
        if (text.front() == '/') folder = "/";
        std::vector<std::string> more = splitComponents(text);
        // Pushed in reverse so the target's first name is popped next, ahead of the rest of the
        // path: in /a/l/x with l pointing to b/c, the walk goes on with b, c, x.
        for (auto it = more.rbegin(); it != more.rend(); ++it) rest.push_back(std::move(*it));
    }
    return false;
}

std::string Problem::description() const {
    switch (kind) {
        case Kind::notAbsolute:
            return "--suite-folder needs an absolute path: " + path;
        case Kind::outsideTemporaryFolder:
            return "--suite-folder must be inside the temporary folder: " + path;
        case Kind::realSuiteFolder:
            return "--suite-folder must not be the real suite folder: " + path;
        case Kind::missingValue:
            return "--suite-folder needs a path";
    }
    return {};
}

// realpath fails on a missing path, so this climbs to the nearest existing ancestor, resolves that
// and appends the names left over. If /tmp/l links to /data and /data/new is missing, /tmp/l/new/x
// becomes /data/new/x.
std::optional<std::string> resolve(std::string_view input) {
    std::string current(input);
    std::vector<std::string> missing;
    if (current != "/") {
        for (;;) {
            if (current.empty()) break;
            if (exists(current)) break;
            auto [parent, last] = splitLast(current);
            missing.insert(missing.begin(), last);
            current = parent;
            if (current == "/") break;
        }
    }
    if (current.empty()) current = "/";
    const auto real = realPath(current);
    if (!real) return std::nullopt;
    std::vector<std::string> components = quorvel::pathtext::components(*real);
    for (const std::string& component : missing) {
        if (component.empty() || component == ".") continue;
        // A missing name has no link to expand, so ".." just removes the name before it: with
        // /tmp/a missing, /tmp/a/../b collects a, .., b and ends as /tmp/b.
        if (component == "..") {
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    std::string result = "/";
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) result += '/';
        result += components[i];
    }
    return result;
}

Resolution resolve(const std::vector<std::string>& arguments, const std::vector<std::string>& temporaryRoots,
                   const std::string& realFolder) {
    // Only the first occurrence counts, with the argument right after it as the value. Without any
    // the result is empty: no problem and no folder.
    const auto it = std::find(arguments.begin(), arguments.end(), name);
    if (it == arguments.end()) return {};
    if (std::next(it) == arguments.end()) return {Problem::missingValue(), {}, {}};
    const std::string& value = *std::next(it);
    if (value.empty() || value.front() != '/') {
        return {value.empty() ? Problem::missingValue() : Problem::notAbsolute(value), {}, {}};
    }
    // A link another user put in a shared sticky folder is never followed,
    // as the kernel's protected-symlinks rule has it (realpath would).
    if (followsForeignLink(value)) return {Problem::outsideTemporaryFolder(value), {}, {}};
    const auto resolved = resolve(value);
    if (!resolved) return {Problem::outsideTemporaryFolder(value), {}, {}};
    std::optional<std::string> acceptedBy;
    for (const std::string& root : temporaryRoots) {
        const auto resolvedRoot = resolve(root);
        // A root of "/" would accept every other absolute path.
        if (!resolvedRoot || *resolvedRoot == "/") continue;
        // The closing slash keeps /tmp from accepting /tmpx/a, and the size test rules out the
        // root itself.
        const std::string prefix = *resolvedRoot + "/";
        if (resolved->size() > prefix.size() && resolved->compare(0, prefix.size(), prefix) == 0) {
            acceptedBy = *resolvedRoot;
            break;
        }
    }
    if (!acceptedBy) return {Problem::outsideTemporaryFolder(value), {}, {}};
    // ASCII case is ignored, so Suite and suite count as one folder. An accepted root does not
    // settle this, as the real folder may lie below it too.
    const std::string real = lowered(resolve(realFolder).value_or(realFolder));
    const std::string candidate = lowered(*resolved);
    if (candidate == real || candidate.rfind(real + "/", 0) == 0) return {Problem::realSuiteFolder(value), {}, {}};
    return {std::nullopt, resolved, acceptedBy};
}

// Creates nothing and is also true when the tail is missing, so true does not mean that the folder
// exists.
bool check(const std::string& root, const std::string& folder) {
    return walkBelow(root, folder, false);
}

// Directories made before a failing step stay on disk. Repeating the call succeeds while each
// component is still ours and private.
bool claim(const std::string& root, const std::string& folder) {
    return walkBelow(root, folder, true);
}

}  // namespace brenlix::SuiteFolderArgument
