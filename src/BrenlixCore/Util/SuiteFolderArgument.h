#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenlix {

// The "--suite-folder" option: a throw-away suite folder strictly inside a
// temporary folder, never the real suite folder.
namespace SuiteFolderArgument {

inline constexpr std::string_view name = "--suite-folder";

struct Problem {
    enum class Kind { notAbsolute, outsideTemporaryFolder, realSuiteFolder, missingValue };
    Kind kind = Kind::missingValue;
    std::string path;  // the value as given (empty for missingValue)

    static Problem notAbsolute(std::string path) { return {Kind::notAbsolute, std::move(path)}; }
    static Problem outsideTemporaryFolder(std::string path) { return {Kind::outsideTemporaryFolder, std::move(path)}; }
    static Problem realSuiteFolder(std::string path) { return {Kind::realSuiteFolder, std::move(path)}; }
    static Problem missingValue() { return {Kind::missingValue, {}}; }

    std::string description() const;
    bool operator==(const Problem&) const = default;
};

struct Resolution {
    std::optional<Problem> problem;
    std::optional<std::string> folder;  // the real path of the value, when given and accepted
    std::optional<std::string> root;    // the real path of the temporary root that accepted it

    bool operator==(const Resolution&) const = default;
};

// Checks the option: the first "--suite-folder" counts; no option is a
// success without a folder.
Resolution resolve(const std::vector<std::string>& arguments, const std::vector<std::string>& temporaryRoots,
                   const std::string& realFolder);

// The real path of `path` whose last components may not exist yet: the
// existing head resolved by realpath, the missing tail appended lexically.
// Nothing when the head does not resolve.
std::optional<std::string> resolve(std::string_view path);

// Whether resolving `path` would follow a symbolic link that lies in a
// world-writable sticky folder (such as /tmp) and belongs neither to this
// user nor to that folder's owner: the links the kernel's protected-symlinks
// rule never follows.
bool followsForeignLink(std::string_view path);

// What claim() demands of the components that exist, checked without
// creating anything: the start may still fail before the folder is needed.
bool check(const std::string& root, const std::string& folder);

// Makes `folder` (the real path, strictly inside the real path `root`) ours
// before anything uses it, for a shared temporary root such as /tmp: every
// existing component below the root must be a directory that belongs to this
// user and is not writable by group or others; the missing tail is created
// component by component, 0700, without following a link. False when a
// component fails the check or cannot be made.
bool claim(const std::string& root, const std::string& folder);

}  // namespace SuiteFolderArgument
}  // namespace brenlix
