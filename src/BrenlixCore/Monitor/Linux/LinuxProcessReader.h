#pragma once

#include "BrenlixCore/Monitor/ProcessReader.h"

#include <memory>
#include <string>

namespace brenlix {

// The /proc implementation. `procRoot` is "/proc" on a live system; tests
// point it at a fixture tree.
std::shared_ptr<const ProcessReader> makeLinuxProcessReader(std::string procRoot = "/proc");

}  // namespace brenlix
