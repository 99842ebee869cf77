#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "QuorvelSuite/GlanceRecord.h"

namespace quorvel::suite {

// The verdict on one glance file: a valid record, a record of another
// contract (neither used nor reported as damaged), or an invalid file with
// one fixed reason text.
class GlanceReadResult {
public:
    enum class Kind { valid, skipped, invalid };

    static GlanceReadResult valid(GlanceRecord record) { return GlanceReadResult(std::move(record)); }
    static GlanceReadResult skipped(std::int64_t contract) { return GlanceReadResult(Skipped{contract}); }
    static GlanceReadResult invalid(std::string reason) { return GlanceReadResult(Invalid{std::move(reason)}); }

    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    bool isValid() const { return kind() == Kind::valid; }
    // The record of a valid result, else nullptr.
    const GlanceRecord* record() const { return std::get_if<GlanceRecord>(&payload_); }
    // The contract of a skipped result.
    std::optional<std::int64_t> contract() const;
    // The reason of an invalid result.
    std::optional<std::string> reason() const;

    friend bool operator==(const GlanceReadResult&, const GlanceReadResult&) = default;

private:
    struct Skipped {
        std::int64_t contract;
        friend bool operator==(const Skipped&, const Skipped&) = default;
    };
    struct Invalid {
        std::string reason;
        friend bool operator==(const Invalid&, const Invalid&) = default;
    };
    explicit GlanceReadResult(GlanceRecord record) : payload_(std::move(record)) {}
    explicit GlanceReadResult(Skipped skipped) : payload_(skipped) {}
    explicit GlanceReadResult(Invalid invalid) : payload_(std::move(invalid)) {}

    std::variant<GlanceRecord, Skipped, Invalid> payload_;
};

}  // namespace quorvel::suite
