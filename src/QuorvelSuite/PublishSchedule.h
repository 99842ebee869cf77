#pragma once

#include <optional>

#include "QuorvelSuite/GlanceRecord.h"

namespace quorvel::suite {

// When a record must be written again: at once when its content changed,
// otherwise once half its ttl has passed since the last write.
struct PublishSchedule {
    std::optional<GlanceRecord> lastWritten;

    // Also due at once when `now` lies before the last written `at` (the
    // clock went back): waiting for half a ttl from a future time would let
    // the record go stale for its readers.
    bool isDue(const GlanceRecord& record, double now) const;
    void didWrite(const GlanceRecord& record) { lastWritten = record; }
    void forceNext() { lastWritten.reset(); }
};

}  // namespace quorvel::suite
