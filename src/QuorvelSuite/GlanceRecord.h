#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuorvelSuite/SuiteApp.h"

namespace quorvel::suite {

// Ordered levels: ok < notice < alert.
enum class GlanceLevel : std::uint8_t { ok, notice, alert };

enum class GlanceState : std::uint8_t { running, stopped };

// The closed list of words a metric may show instead of a number; matching of
// the raw words is exact and case-sensitive.
enum class StateWord : std::uint8_t { on, off, active, idle, paused, blocked, allowed, ok, warning, error, none };

}  // namespace quorvel::suite

template <>
struct quorvel::RawValues<quorvel::suite::GlanceLevel> {
    using E = quorvel::suite::GlanceLevel;
    static constexpr std::array<std::pair<E, std::string_view>, 3> table{
        {{E::ok, "ok"}, {E::notice, "notice"}, {E::alert, "alert"}}};
};

template <>
struct quorvel::RawValues<quorvel::suite::GlanceState> {
    using E = quorvel::suite::GlanceState;
    static constexpr std::array<std::pair<E, std::string_view>, 2> table{
        {{E::running, "running"}, {E::stopped, "stopped"}}};
};

template <>
struct quorvel::RawValues<quorvel::suite::StateWord> {
    using E = quorvel::suite::StateWord;
    static constexpr std::array<std::pair<E, std::string_view>, 11> table{{
        {E::on, "on"},
        {E::off, "off"},
        {E::active, "active"},
        {E::idle, "idle"},
        {E::paused, "paused"},
        {E::blocked, "blocked"},
        {E::allowed, "allowed"},
        {E::ok, "ok"},
        {E::warning, "warning"},
        {E::error, "error"},
        {E::none, "none"},
    }};
};

namespace quorvel::suite {

// A metric's value: a number or a state word. Numbers compare as doubles.
class MetricValue {
public:
    static MetricValue number(double value) { return MetricValue(value); }
    static MetricValue state(StateWord word) { return MetricValue(word); }

    bool isNumber() const { return std::holds_alternative<double>(value_); }
    bool isState() const { return std::holds_alternative<StateWord>(value_); }
    std::optional<double> asNumber() const;
    std::optional<StateWord> asState() const;

    friend bool operator==(const MetricValue&, const MetricValue&) = default;

private:
    explicit MetricValue(double value) : value_(value) {}
    explicit MetricValue(StateWord word) : value_(word) {}
    std::variant<double, StateWord> value_;
};

// One published value. The fields may hold anything; GlanceCodec decides
// what is valid.
struct GlanceMetric {
    std::string id;
    std::string label;
    MetricValue value = MetricValue::number(0);
    std::string unit;
    GlanceLevel level = GlanceLevel::ok;

    GlanceMetric(std::string id, std::string label, MetricValue value, std::string unit, GlanceLevel level);
    GlanceMetric(std::string id, std::string label, double value, std::string unit, GlanceLevel level);
    // A state word; the unit is "".
    GlanceMetric(std::string id, std::string label, StateWord state, GlanceLevel level);

    friend bool operator==(const GlanceMetric&, const GlanceMetric&) = default;
};

// One app's published state.
struct GlanceRecord {
    static constexpr std::int64_t currentContract = 1;
    static constexpr double futureTolerance = 2.0;  // seconds `at` may lie ahead of the reader
    static constexpr std::int64_t ttlMin = 3;
    static constexpr std::int64_t ttlMax = 60;
    static constexpr std::size_t maxMetrics = 4;
    static constexpr std::size_t maxBytes = 2048;

    std::int64_t contract = currentContract;
    SuiteApp app = SuiteApp::brenlix;
    bool hosting = false;
    GlanceState state = GlanceState::running;
    double at = 0;          // seconds since 1970-01-01 00:00 UTC
    std::int64_t ttl = 10;  // seconds the record counts as current
    GlanceLevel level = GlanceLevel::ok;
    std::vector<GlanceMetric> metrics;

    GlanceRecord(SuiteApp app, bool hosting, GlanceState state, double at, std::int64_t ttl, GlanceLevel level,
                 std::vector<GlanceMetric> metrics, std::int64_t contract = currentContract);

    // Running, and at - 2 <= now <= at + ttl (both ends included).
    bool isFresh(double now) const;
    // Equal in every field but `at`.
    bool sameContent(const GlanceRecord& other) const;

    friend bool operator==(const GlanceRecord&, const GlanceRecord&) = default;
};

}  // namespace quorvel::suite
