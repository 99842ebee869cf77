/*
 * Weighs a record against the last one written to tell whether it must be written again.
 */
#include "QuorvelSuite/PublishSchedule.h"

namespace quorvel::suite {

bool PublishSchedule::isDue(const GlanceRecord& record, double now) const {
    if (!lastWritten) return true;
    if (!record.sameContent(*lastWritten)) return true;
    if (now < lastWritten->at) return true;
    // With a ttl of 60, an unchanged record is due from an age of 30.
    return static_cast<double>(record.ttl) * 0.5 <= now - lastWritten->at;
}

}  // namespace quorvel::suite
