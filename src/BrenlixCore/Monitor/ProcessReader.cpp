#include "BrenlixCore/Monitor/ProcessReader.h"

#include "Foundation/Utf8.h"

namespace brenlix {
namespace {

constexpr std::string_view deletedSuffix = " (deleted)";
constexpr std::size_t longNameLimit = 32;

}  // namespace

void ProcessReader::readAll(std::vector<Reading>& out) const {
    const std::vector<std::int32_t> pids = allPIDs();
    out.resize(pids.size());
    for (std::size_t i = 0; i < pids.size(); ++i) {
        Reading& reading = out[i];
        reading.pid = pids[i];
        reading.shortName = false;
        reading.image = 0;
        reading.uidRead = true;
        reading.usage = usage(pids[i]);
        // The sampler skips a process whose usage is unreadable, so its BSD
        // information is not asked for.
        reading.info = reading.usage ? bsdInfo(pids[i]) : std::nullopt;
    }
}

void ProcessReader::readPass(std::vector<Reading>& out) const {
    readAll(out);
}

void ProcessReader::readCounters(std::vector<Reading>& out) const {
    readPass(out);
}

bool ProcessReader::pathExists(const std::string&) const {
    return false;
}

std::string ProcessReader::longName(std::string_view shortName, std::string_view executablePath) {
    std::string_view base = executablePath;
    if (base.ends_with(deletedSuffix)) base.remove_suffix(deletedSuffix.size());
    const std::size_t slash = base.rfind('/');
    if (slash != std::string_view::npos) base.remove_prefix(slash + 1);
    if (base.size() > longNameLimit) base = base.substr(0, longNameLimit);
    if (!base.starts_with(shortName)) return std::string(shortName);
    // The cut may split a character of a name that was already text.
    return quorvel::isValidUtf8(base) ? std::string(base) : quorvel::repairUtf8(base);
}

}  // namespace brenlix
