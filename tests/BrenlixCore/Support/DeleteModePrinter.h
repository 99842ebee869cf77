#pragma once

// Rows of a table over the delete mode print as its raw value ("trash"),
// not as the bytes of an enum.

#include <ostream>

#include "BrenlixCore/Cleanup/DeleteMode.h"

namespace brenlix {

inline void PrintTo(DeleteMode mode, std::ostream* os) {
    *os << rawValue(mode);
}

}  // namespace brenlix
