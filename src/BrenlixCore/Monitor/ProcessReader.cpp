#include "BrenlixCore/Monitor/ProcessReader.h"

namespace brenlix {

void ProcessReader::readAll(std::vector<Reading>& out) const {
    const std::vector<std::int32_t> pids = allPIDs();
    out.resize(pids.size());
    for (std::size_t i = 0; i < pids.size(); ++i) {
        Reading& reading = out[i];
        reading.pid = pids[i];
        reading.shortName = false;
        reading.image = 0;
        reading.usage = usage(pids[i]);
        // The sampler skips a process whose usage is unreadable, so its BSD
        // information is not asked for.
        reading.info = reading.usage ? bsdInfo(pids[i]) : std::nullopt;
    }
}

}  // namespace brenlix
