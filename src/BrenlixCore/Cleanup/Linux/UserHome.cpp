/*
 * Looks up the home of the process's real user id, doubling the buffer while the lookup reports
 * ERANGE.
 */
#include "Cleanup/Linux/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace brenlix::linuxfs {

std::string passwordDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // pw_dir points into buffer, so the text is copied out by the return.
    if (!found || !found->pw_dir) return {};
    return found->pw_dir;
}

}  // namespace brenlix::linuxfs
