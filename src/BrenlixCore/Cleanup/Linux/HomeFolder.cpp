#include "Cleanup/HomeFolder.h"

#include "Cleanup/SafetyPolicy.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace brenlix::HomeFolder {

std::optional<std::filesystem::path> fromPasswordDatabase() {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (true) {
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] != '/') return std::nullopt;
        return std::filesystem::path(entry.pw_dir);
    }
}

std::optional<std::string> refusal(const std::filesystem::path& home) {
    const std::string resolved = NeverTouch::resolvedHome(home);
    std::size_t components = 0;
    std::size_t i = 0;
    while (i < resolved.size()) {
        while (i < resolved.size() && resolved[i] == '/') ++i;
        if (i >= resolved.size()) break;
        ++components;
        while (i < resolved.size() && resolved[i] != '/') ++i;
    }
    if (resolved.empty() || resolved[0] != '/' || components < 2) return std::string(unusableText);
    return std::nullopt;
}

}  // namespace brenlix::HomeFolder
