#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Services/SuiteLaunch.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    return brenlix::app::runMain(arguments, brenlix::app::processEnvironment(), std::cerr);
}
