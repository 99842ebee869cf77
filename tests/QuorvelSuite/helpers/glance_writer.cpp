// Rewrites the brenlix glance record of a suite folder in a loop, switching
// between a short and a long record, until its standard input becomes
// readable or closes, or the given number of writes is reached.
//   glance_writer <suite folder> <max writes>
// Prints "ready" after the first write and the number of writes at the end.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "QuorvelSuite/GlanceStore.h"

using namespace quorvel::suite;

namespace {

GlanceRecord recordFor(long i) {
    std::vector<GlanceMetric> metrics;
    if (i % 2 == 1) {
        metrics = {GlanceMetric("mem", "Memory in use", 12.5, "GB", GlanceLevel::notice),
                   GlanceMetric("cpu", "Processor load", 37, "%", GlanceLevel::ok),
                   GlanceMetric("disk", "Free disk space", 120.25, "GB", GlanceLevel::ok),
                   GlanceMetric("net", "Network", StateWord::active, GlanceLevel::alert)};
    }
    return GlanceRecord(SuiteApp::brenlix, i % 3 == 0, GlanceState::running, 1700000000.0 + static_cast<double>(i), 10,
                        i % 2 == 1 ? GlanceLevel::alert : GlanceLevel::ok, std::move(metrics));
}

bool stopRequested() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: glance_writer <suite folder> <max writes>\n");
        return 2;
    }
    try {
        const GlanceStore store{SuiteFolder(argv[1])};
        const long maxWrites = std::strtol(argv[2], nullptr, 10);
        store.write(recordFor(0));
        std::printf("ready\n");
        std::fflush(stdout);
        long writes = 1;
        while (writes < maxWrites && !stopRequested()) {
            store.write(recordFor(writes));
            ++writes;
        }
        std::printf("%ld\n", writes);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glance_writer: %s\n", error.what());
        return 1;
    }
}
