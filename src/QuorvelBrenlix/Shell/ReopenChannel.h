#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace brenlix::app {

// Starting the program again while it runs is the reopen event: the running
// instance listens on a local socket, a second start says "reopen" there and
// ends. One socket per user, defaults domain and suite folder, so runs with
// their own "--suite-folder" do not answer for each other.
namespace ReopenChannel {

inline constexpr std::string_view message = "reopen";
inline constexpr const char* folderName = "quorvel-brenlix";

// The socket's folder: "<runtime>/quorvel-brenlix" for an absolute runtime
// folder; without one a private folder of the user's own in the temporary
// folder, "<temporary>/quorvel-brenlix-<uid>" (/tmp unless `temporaryFolder`
// is absolute), as the desktop toolkits fall back.
std::string socketFolder(std::string_view runtimeFolder, std::string_view temporaryFolder, uid_t uid);

// "<socket folder>/reopen-<uid>-<16 hex digits>"; nothing when the path does
// not fit a socket address.
std::optional<std::string> socketPath(std::string_view runtimeFolder, uid_t uid, std::string_view defaultsDomain,
                                      std::string_view suiteFolder, std::string_view temporaryFolder = {});

// The window a reopen may name: "dashboard", "cleanup" or "settings"; any
// other text is a plain reopen ("").
std::string knownWindow(std::string_view window);

// The line a second start sends: "reopen", or "reopen <window>" for a known
// window, and a line feed.
std::string line(std::string_view window);

// What a received line asks for: the window ("" for a plain reopen), or
// nothing when it is not a reopen line at all.
std::optional<std::string> parse(std::string_view text);

}  // namespace ReopenChannel
}  // namespace brenlix::app
