/*
 * Computes the share in double, since integer division would give 0 below full use.
 */
#include "BrenlixCore/Monitor/SystemStats.h"

#include <algorithm>

namespace brenlix {

double SystemGlance::memoryFraction() const {
    if (memoryTotal == 0) return 0;
    return std::min(static_cast<double>(memoryUsed) / static_cast<double>(memoryTotal), 1.0);
}

}  // namespace brenlix
