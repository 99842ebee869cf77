#include "QuorvelSuite/GlanceRecord.h"
#include "QuorvelSuite/GlanceReadResult.h"

#include <array>

namespace quorvel::suite {
namespace {

template <class E, std::size_t N>
std::optional<E> lookUp(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 3> levelNames{"ok", "notice", "alert"};
constexpr std::array<GlanceLevel, 3> levelCases{GlanceLevel::ok, GlanceLevel::notice, GlanceLevel::alert};

constexpr std::array<std::string_view, 2> stateNames{"running", "stopped"};
constexpr std::array<GlanceState, 2> stateCases{GlanceState::running, GlanceState::stopped};

constexpr std::array<std::string_view, 11> wordNames{"on",      "off",     "active", "idle",
                                                     "paused",  "blocked", "allowed", "ok",
                                                     "warning", "error",   "none"};
constexpr std::array<StateWord, 11> wordCases{
    StateWord::on,      StateWord::off, StateWord::active, StateWord::idle,
    StateWord::paused,  StateWord::blocked, StateWord::allowed, StateWord::ok,
    StateWord::warning, StateWord::error, StateWord::none};

}  // namespace

template <>
std::optional<GlanceLevel> fromRawValue<GlanceLevel>(std::string_view text) {
    return lookUp<GlanceLevel>(levelNames, text);
}
template <>
std::span<const GlanceLevel> allCases<GlanceLevel>() {
    return levelCases;
}
std::string_view rawValue(GlanceLevel level) { return levelNames.at(static_cast<std::size_t>(level)); }

template <>
std::optional<GlanceState> fromRawValue<GlanceState>(std::string_view text) {
    return lookUp<GlanceState>(stateNames, text);
}
template <>
std::span<const GlanceState> allCases<GlanceState>() {
    return stateCases;
}
std::string_view rawValue(GlanceState state) { return stateNames.at(static_cast<std::size_t>(state)); }

template <>
std::optional<StateWord> fromRawValue<StateWord>(std::string_view text) {
    return lookUp<StateWord>(wordNames, text);
}
template <>
std::span<const StateWord> allCases<StateWord>() {
    return wordCases;
}
std::string_view rawValue(StateWord word) { return wordNames.at(static_cast<std::size_t>(word)); }

std::optional<double> MetricValue::asNumber() const {
    if (const double* value = std::get_if<double>(&value_)) return *value;
    return std::nullopt;
}

std::optional<StateWord> MetricValue::asState() const {
    if (const StateWord* word = std::get_if<StateWord>(&value_)) return *word;
    return std::nullopt;
}

GlanceMetric::GlanceMetric(std::string id, std::string label, MetricValue value, std::string unit,
                           GlanceLevel level)
    : id(std::move(id)), label(std::move(label)), value(value), unit(std::move(unit)), level(level) {}

GlanceMetric::GlanceMetric(std::string id, std::string label, double value, std::string unit,
                           GlanceLevel level)
    : GlanceMetric(std::move(id), std::move(label), MetricValue::number(value), std::move(unit), level) {}

GlanceMetric::GlanceMetric(std::string id, std::string label, StateWord state, GlanceLevel level)
    : GlanceMetric(std::move(id), std::move(label), MetricValue::state(state), std::string(), level) {}

GlanceRecord::GlanceRecord(SuiteApp app, bool hosting, GlanceState state, double at, std::int64_t ttl,
                           GlanceLevel level, std::vector<GlanceMetric> metrics, std::int64_t contract)
    : contract(contract), app(app), hosting(hosting), state(state), at(at), ttl(ttl), level(level),
      metrics(std::move(metrics)) {}

bool GlanceRecord::isFresh(double now) const {
    // Plain double arithmetic: any at/ttl (huge, NaN) gives an answer, never UB.
    return state == GlanceState::running && at - futureTolerance <= now &&
           now <= at + static_cast<double>(ttl);
}

bool GlanceRecord::sameContent(const GlanceRecord& other) const {
    return contract == other.contract && app == other.app && hosting == other.hosting &&
           state == other.state && ttl == other.ttl && level == other.level && metrics == other.metrics;
}

std::optional<std::int64_t> GlanceReadResult::contract() const {
    if (const Skipped* skipped = std::get_if<Skipped>(&payload_)) return skipped->contract;
    return std::nullopt;
}

std::optional<std::string> GlanceReadResult::reason() const {
    if (const Invalid* invalid = std::get_if<Invalid>(&payload_)) return invalid->reason;
    return std::nullopt;
}

}  // namespace quorvel::suite
