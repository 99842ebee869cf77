#pragma once

#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "QuorvelSuite/GlanceRecord.h"
#include "QuorvelSuite/MetricRef.h"
#include "QuorvelSuite/SuiteApp.h"

namespace quorvel::suite {

// One entry of the suite list: an app whose record is current, or one that
// was live recently but is not now.
class SuiteRow {
public:
    static SuiteRow running(GlanceRecord record) { return SuiteRow(Payload(std::move(record))); }
    static SuiteRow notRunning(SuiteApp app) { return SuiteRow(Payload(app)); }

    bool isRunning() const { return std::holds_alternative<GlanceRecord>(payload_); }
    // The record of a running row, else nullptr.
    const GlanceRecord* record() const { return std::get_if<GlanceRecord>(&payload_); }
    SuiteApp app() const;

    friend bool operator==(const SuiteRow&, const SuiteRow&) = default;

private:
    using Payload = std::variant<GlanceRecord, SuiteApp>;
    explicit SuiteRow(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

// Whether the suite is active, whether its host has gone missing, which apps
// to list and which metrics the shared menu bar item shows. A plain value
// driven with explicit times (seconds since 1970, the clock of the records'
// `at`): it reads no files and no clock. Every app runs its own copy over
// the same records, so the same inputs must give the same answers.
class SuiteStateMachine {
public:
    static constexpr double offDelay = 10;         // below two fresh participants before turning inactive
    static constexpr double wakeGrace = 10;        // after a wake, the count may fall without starting the off delay
    static constexpr double hostGrace = 5;         // without a hosting record before the host counts as missing
    static constexpr double notRunningShown = 60;  // an app that stopped being fresh stays listed this long

    SuiteStateMachine() = default;

    // The one step: the latest record of each app, at most one per app.
    void update(const std::map<SuiteApp, GlanceRecord>& records, double now);
    // Records that are still stale just after a wake do not start the off delay.
    void didWake(double now);

    bool isActive() const { return isActive_; }
    bool hostMissing() const;
    // The app shows its own menu bar icon: not active, opted in, or no host.
    bool showsOwnIcon(bool optIn) const;
    std::vector<SuiteRow> rows() const;
    // The highest level among the running rows; ok without any.
    GlanceLevel worstLevel() const;
    // At most two (reference, metric) pairs: the chosen ones that are running
    // and published, or without a choice the first metric of the first
    // running app that has one.
    std::vector<std::pair<MetricRef, GlanceMetric>> menuBarValues(
        const std::optional<std::vector<MetricRef>>& chosen) const;

private:
    void followClockBack(double now);

    bool isActive_ = false;
    std::optional<double> belowSince_;
    double wakeUntil_ = -std::numeric_limits<double>::infinity();
    std::optional<double> activeSince_;
    std::optional<double> hostSeenAt_;
    std::map<SuiteApp, GlanceRecord> latest_;
    std::map<SuiteApp, double> lastFreshAt_;
    double now_ = 0;
};

}  // namespace quorvel::suite
