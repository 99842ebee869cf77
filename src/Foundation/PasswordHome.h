#pragma once

#include <optional>
#include <string>

namespace quorvel {

// The current user's home folder as the password database records it, exactly
// as stored (it may be empty or relative); nothing when there is no entry.
// Callers use this instead of $HOME, which a sandbox or a shell may point
// elsewhere.
std::optional<std::string> passwordDatabaseHome();

}  // namespace quorvel
