#include "Foundation/PasswordHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorvel {

std::optional<std::string> passwordDatabaseHome() {
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error;
    // A long entry asks for a larger buffer; a runaway one is given up on.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr || entry.pw_dir == nullptr) return std::nullopt;
    return std::string(entry.pw_dir);
}

}  // namespace quorvel
