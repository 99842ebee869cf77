// A suite member that writes its own key of the shared settings in a loop,
// started by the settings tests.
//
//   settings_writer <suite folder> <key> <rounds>
//       waits for a line on standard input (so that all writers start
//       together), then writes <key> = 1, 2, ... <rounds>, each time as a
//       member does: read the settings, change the key, write against what
//       was read. Before each write it checks that the file still holds its
//       last value; another writer that put an older one back lost this
//       update. Prints "lost <count>" and exits 0 (1 when a write failed).

#include "QuorvelSuite/SuiteSettings.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

void say(const std::string& line) {
    const std::string text = line + "\n";
    ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
    using quorvel::suite::JSONValue;
    using quorvel::suite::SuiteFolder;
    using quorvel::suite::SuiteSettings;
    if (argc != 4) {
        std::fprintf(stderr, "usage: settings_writer <suite folder> <key> <rounds>\n");
        return 2;
    }
    const SuiteFolder folder{std::string(argv[1])};
    const std::string key = argv[2];
    const long rounds = std::strtol(argv[3], nullptr, 10);
    std::string go;
    std::getline(std::cin, go);

    long lost = 0;
    try {
        for (long round = 1; round <= rounds; ++round) {
            const SuiteSettings base = SuiteSettings::read(folder);
            const auto mine = base.unknown.find(key);
            const bool kept = round == 1 ? mine == base.unknown.end()
                                         : mine != base.unknown.end() && mine->second == JSONValue::integer(round - 1);
            if (!kept) ++lost;
            SuiteSettings changed = base;
            changed.unknown[key] = JSONValue::integer(round);
            changed.write(folder, base);
        }
        const SuiteSettings last = SuiteSettings::read(folder);
        const auto mine = last.unknown.find(key);
        if (mine == last.unknown.end() || !(mine->second == JSONValue::integer(rounds))) ++lost;
    } catch (const std::exception& error) {
        say(std::string("failed ") + error.what());
        return 1;
    }
    say("lost " + std::to_string(lost));
    return 0;
}
