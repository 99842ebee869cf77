#include "QuorvelBrenlix/Services/SnapshotCommand.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--snapshot-json") return brenlix::app::SnapshotCommand::run();
    }
    std::fputs("QuorvelBrenlix: the desktop app is not built yet; use --snapshot-json\n", stderr);
    return 2;
}
