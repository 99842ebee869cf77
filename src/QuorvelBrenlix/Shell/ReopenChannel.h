#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace brenlix::app {

// Starting the program again while it runs is the reopen event: the running
// instance listens on a local socket, a second start says "reopen" there and
// ends. One socket per user, defaults domain and suite folder, so runs with
// their own "--suite-folder" do not answer for each other.
namespace ReopenChannel {

inline constexpr std::string_view message = "reopen";
inline constexpr const char* folderName = "quorvel-brenlix";

// "<runtime>/quorvel-brenlix/reopen-<uid>-<16 hex digits>"; nothing when
// there is no absolute runtime folder or the path does not fit a socket
// address.
std::optional<std::string> socketPath(std::string_view runtimeFolder, uid_t uid, std::string_view defaultsDomain,
                                      std::string_view suiteFolder);

}  // namespace ReopenChannel
}  // namespace brenlix::app
