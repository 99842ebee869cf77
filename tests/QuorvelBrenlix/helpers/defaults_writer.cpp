// Writes `count` keys "<prefix>-<i>" into the defaults file given, one write
// per key, then prints "done". Used to run two writers at once.
#include <iostream>
#include <string>

#include "QuorvelBrenlix/Models/FileUserDefaults.h"

int main(int argc, char** argv) {
    if (argc != 4) return 64;
    brenlix::app::FileUserDefaults defaults{std::string(argv[1])};
    const std::string prefix = argv[2];
    const int count = std::stoi(argv[3]);
    std::string line;
    std::getline(std::cin, line);  // start together
    for (int i = 0; i < count; ++i) defaults.setValue(prefix + "-" + std::to_string(i), i);
    std::cout << (defaults.lastWriteSucceeded() ? "done" : "failed") << std::endl;
    return 0;
}
