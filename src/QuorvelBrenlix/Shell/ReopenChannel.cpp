/*
 * Builds the socket path on which instances meet. The same runtime folder, user, defaults domain
 * and suite folder give the same path, so a second start finds the first, while hashing the last
 * two keeps the name's length fixed.
 */
#include "QuorvelBrenlix/Shell/ReopenChannel.h"

#include <sys/un.h>

#include <cstdint>

namespace brenlix::app::ReopenChannel {

namespace {

// FNV-1a: stable across runs and builds, unlike std::hash.
std::uint64_t fnv1a(std::string_view a, std::string_view b) {
    std::uint64_t h = 1469598103934665603ULL;
    auto add = [&h](unsigned char c) {
        h ^= c;
        h *= 1099511628211ULL;
    };
    for (char c : a) add(static_cast<unsigned char>(c));
    // The zero byte marks the border between the strings; without it "ab" with "c" would hash like
    // "a" with "bc".
    add(0);
    for (char c : b) add(static_cast<unsigned char>(c));
    return h;
}

std::string hex(std::uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

}  // namespace

std::optional<std::string> socketPath(std::string_view runtimeFolder, uid_t uid, std::string_view defaultsDomain,
                                      std::string_view suiteFolder) {
    if (runtimeFolder.empty() || runtimeFolder.front() != '/') return std::nullopt;
    std::string folder(runtimeFolder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string path = folder + "/" + folderName + "/reopen-" + std::to_string(uid) + "-" +
                       hex(fnv1a(defaultsDomain, suiteFolder));
    // A path that fills the whole array leaves no room for the terminating zero, so it is refused
    // rather than cut short.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return path;
}

}  // namespace brenlix::app::ReopenChannel
