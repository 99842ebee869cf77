#pragma once

// A process group without a desktop entry, as the grouper names it, with
// just a footprint: enough for rules that rank or name the top apps.

#include <cstdint>
#include <string>

#include "BrenlixCore/Monitor/AppGroup.h"

namespace brenlix::testing {

inline AppGroup commandGroup(std::string name, std::uint64_t footprint) {
    AppGroup group;
    group.id = "cmd:" + name;
    group.name = std::move(name);
    group.footprint = footprint;
    return group;
}

}  // namespace brenlix::testing
