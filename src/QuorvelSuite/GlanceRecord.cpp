/*
 * Builds glance metrics and records, and answers two questions about a record: whether it is fresh
 * at a given time, and whether it says the same as another. The accessors of metric values and
 * read results look into a variant and give nothing when it holds another alternative.
 * Constructors check no rules, so a record can exist that the codec would refuse.
 */
#include "QuorvelSuite/GlanceRecord.h"

#include <array>

#include "QuorvelSuite/GlanceReadResult.h"

namespace quorvel::suite {

std::optional<double> MetricValue::asNumber() const {
    if (const double* value = std::get_if<double>(&value_)) return *value;
    return std::nullopt;
}

std::optional<StateWord> MetricValue::asState() const {
    if (const StateWord* word = std::get_if<StateWord>(&value_)) return *word;
    return std::nullopt;
}

GlanceMetric::GlanceMetric(std::string id, std::string label, MetricValue value, std::string unit, GlanceLevel level)
        : id(std::move(id)), label(std::move(label)), value(value), unit(std::move(unit)), level(level) {}

GlanceMetric::GlanceMetric(std::string id, std::string label, double value, std::string unit, GlanceLevel level)
        : GlanceMetric(std::move(id), std::move(label), MetricValue::number(value), std::move(unit), level) {}

// A state word carries no unit; the empty string stored here is within the unit rule, which starts
// at 0 scalars.
GlanceMetric::GlanceMetric(std::string id, std::string label, StateWord state, GlanceLevel level)
        : GlanceMetric(std::move(id), std::move(label), MetricValue::state(state), std::string(), level) {}

GlanceRecord::GlanceRecord(SuiteApp app, bool hosting, GlanceState state, double at, std::int64_t ttl,
                           GlanceLevel level, std::vector<GlanceMetric> metrics, std::int64_t contract)
        : contract(contract),
          app(app),
          hosting(hosting),
          state(state),
          at(at),
          ttl(ttl),
          level(level),
          metrics(std::move(metrics)) {}

// Both ends are inclusive: with `at` 100 and `ttl` 10, a running record is fresh at 110 and stale
// just after. A record stamped ahead of `now` counts as fresh up to futureTolerance, and a NaN
// makes the comparison false, hence stale.
bool GlanceRecord::isFresh(double now) const {
    // Plain double arithmetic: any at/ttl (huge, NaN) gives an answer, never UB.
    return state == GlanceState::running && at - futureTolerance <= now && now <= at + static_cast<double>(ttl);
}

// Leaves out `at`, so two records that differ only in their time stamp count as the same. A new
// member has to be added here by hand.
bool GlanceRecord::sameContent(const GlanceRecord& other) const {
    return contract == other.contract && app == other.app && hosting == other.hosting && state == other.state &&
           ttl == other.ttl && level == other.level && metrics == other.metrics;
}

// Gives nothing for a valid result too; there the contract is read from the record itself.
std::optional<std::int64_t> GlanceReadResult::contract() const {
    if (const Skipped* skipped = std::get_if<Skipped>(&payload_)) return skipped->contract;
    return std::nullopt;
}

std::optional<std::string> GlanceReadResult::reason() const {
    if (const Invalid* invalid = std::get_if<Invalid>(&payload_)) return invalid->reason;
    return std::nullopt;
}

}  // namespace quorvel::suite
