/*
 * Works out the path of the reopen socket and writes and reads the line sent over it; the
 * functions work on strings and open no socket. The path joins a folder from socketFolder with the
 * user id and a hash of the defaults domain and suite folder, so two starts meet when they pass
 * equal values. The window name goes through knownWindow both when a line is built and when one is
 * parsed.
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
    // The zero byte marks where the first text ends: without it "ab" with "c" and "a" with "bc"
    // would hash the same bytes.
    add(0);
    for (char c : b) add(static_cast<unsigned char>(c));
    return h;
}

std::string hex(std::uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Filled from the last digit back, so leading zeros stay: 47 gives fourteen zeros and "2f".
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

}  // namespace

std::string socketFolder(std::string_view runtimeFolder, std::string_view temporaryFolder, uid_t uid) {
    auto trimmed = [](std::string_view text) {
        std::string folder(text);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    };
    if (!runtimeFolder.empty() && runtimeFolder.front() == '/') return trimmed(runtimeFolder) + "/" + folderName;
    const std::string temporary =
        !temporaryFolder.empty() && temporaryFolder.front() == '/' ? trimmed(temporaryFolder) : std::string("/tmp");
    // A bare "/" is dropped before joining, so user 1000 gets "/quorvel-brenlix-1000" with one
    // leading slash.
    return (temporary == "/" ? std::string() : temporary) + "/" + folderName + "-" + std::to_string(uid);
}

std::optional<std::string> socketPath(std::string_view runtimeFolder, uid_t uid, std::string_view defaultsDomain,
                                      std::string_view suiteFolder, std::string_view temporaryFolder) {
    std::string path = socketFolder(runtimeFolder, temporaryFolder, uid) + "/reopen-" + std::to_string(uid) + "-" +
                       hex(fnv1a(defaultsDomain, suiteFolder));
    // A path as long as sun_path is refused too, as it would leave no room for the terminating
    // null.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return path;
}

std::string knownWindow(std::string_view window) {
    for (std::string_view known : {"dashboard", "cleanup", "settings"})
        if (window == known) return std::string(known);
    return {};
}

std::string line(std::string_view window) {
    const std::string known = knownWindow(window);
    return std::string(message) + (known.empty() ? "" : " " + known) + "\n";
}

std::optional<std::string> parse(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text == message) return std::string();
    // "reopen cleanup" gives "cleanup" and "reopen other" a plain reopen, while "reopened" is
    // refused because no space follows the word.
    if (text.size() > message.size() && text.substr(0, message.size()) == message && text[message.size()] == ' ')
        return knownWindow(text.substr(message.size() + 1));
    return std::nullopt;
}

}  // namespace brenlix::app::ReopenChannel
