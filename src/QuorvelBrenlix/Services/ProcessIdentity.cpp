/*
 * Reads a process's start time and user ids from its /proc directory, which together identify it
 * beyond its pid. readProcessIdentity loads the stat and status files, takes the start time
 * through statField and the ids from the Uid line, and parses each with parseNumber. It is all or
 * nothing: a file that cannot be read or a value that does not parse yields no identity.
 */
#include "QuorvelBrenlix/Services/ProcessIdentity.h"

#include <charconv>
#include <string_view>

#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix::app::linuxproc {
namespace {

// Leading digits are enough, so "12\n" gives 12; empty text, a non-digit at the start or a number
// too large for T fails.
template <class T>
bool parseNumber(std::string_view text, T& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr != text.data();
}

// Field `index` (1-based) of a stat line; the name (field 2) may hold
// spaces and parentheses, so counting starts after its last ")".
std::optional<std::string_view> statField(std::string_view line, int index) {
    const auto close = line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    // Counting starts at 2, so the first word after the name is field 3: in "7 (a) b) S 1" field 3
    // is "S" and field 4 is "1". Index 1 or 2 is never matched and gives nothing.
    int field = 2;
    std::size_t at = 0;
    while (true) {
        while (at < rest.size() && rest[at] == ' ') ++at;
        if (at >= rest.size()) return std::nullopt;
        const std::size_t end = std::min(rest.find(' ', at), rest.size());
        if (++field == index) return rest.substr(at, end - at);
        at = end;
    }
}

}  // namespace

std::optional<ProcessIdentity> readProcessIdentity(const std::string& procRoot, std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const std::string base = procRoot + "/" + std::to_string(pid);
    std::string stat;
    std::string status;
    if (quorvel::linuxio::readFile((base + "/stat").c_str(), stat, 4096) != 0) return std::nullopt;
    if (quorvel::linuxio::readFile((base + "/status").c_str(), status, 65536) != 0) return std::nullopt;

    ProcessIdentity identity;
    const auto start = statField(stat, 22);
    if (!start || !parseNumber(*start, identity.startTicks)) return std::nullopt;

    // The leading newline ties the match to the start of a line; the 5 below is the length of
    // "\nUid:".
    const auto uidLine = status.find("\nUid:");
    if (uidLine == std::string::npos) return std::nullopt;
    std::string_view uids(status);
    uids = uids.substr(uidLine + 5, status.find('\n', uidLine + 1) - (uidLine + 5));
    unsigned long values[2] = {0, 0};
    std::size_t at = 0;
    // The first two columns are the real and effective ids: "\t1000\t0\t0\t0" gives 1000 and 0. A
    // missing column parses as empty text and fails.
    for (unsigned long& value : values) {
        while (at < uids.size() && (uids[at] == ' ' || uids[at] == '\t')) ++at;
        const std::size_t end = std::min(uids.find_first_of(" \t", at), uids.size());
        if (!parseNumber(uids.substr(at, end - at), value)) return std::nullopt;
        at = end;
    }
    identity.uid = static_cast<uid_t>(values[0]);
    identity.effectiveUid = static_cast<uid_t>(values[1]);
    return identity;
}

}  // namespace brenlix::app::linuxproc
