#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::pathtext {

// Rules on path text only: nothing here looks at the file system.

// The non-empty components of a path ("/a//b/" -> {"a", "b"}).
std::vector<std::string> components(std::string_view path);

// The lexical standard form: repeated and trailing slashes dropped, "."
// removed, ".." taking away the component before it (never above "/" for an
// absolute path; kept at the front of a relative one). "" stays "".
std::string standardized(std::string_view path);

// `path` is `root` or lies below it, compared by whole components after
// standardising both ("/home/al" is not within "/home/a"). A root of "/"
// holds every absolute path.
bool isWithin(std::string_view path, std::string_view root);

// The last component ("" for "/"), and everything before it ("/" for "/a").
std::string lastComponent(std::string_view path);
std::string parentPath(std::string_view path);

// `path` with a leading `prefix` folder replaced by `replacement`, only when
// the prefix is followed by "/" or ends the path; otherwise `path` unchanged.
std::string replacingLeadingFolder(std::string_view path, std::string_view prefix, std::string_view replacement);

}  // namespace quorvel::pathtext
