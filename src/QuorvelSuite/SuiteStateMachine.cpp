/*
 * Derives the suite's shared state from successive snapshots of the apps' records. update() takes
 * in the records and stores the time it was given; the queries measure against that stored time,
 * so their answers change only with the next update. The suite turns active as soon as two
 * participants are fresh, but inactive only after a full offDelay below two, and didWake() holds
 * that countdown back. Both worstLevel() and menuBarValues() build on rows().
 */
#include "QuorvelSuite/SuiteStateMachine.h"

#include <algorithm>

#include "QuorvelSuite/SuiteSettings.h"

namespace quorvel::suite {

SuiteApp SuiteRow::app() const {
    if (const GlanceRecord* r = record()) return r->app;
    return std::get<SuiteApp>(payload_);
}

void SuiteStateMachine::followClockBack(double now) {
    // The wall clock went back (a correction, a manual change). Times noted
    // after it would hold the suite active, the host "seen" and rows listed
    // until the clock caught up again, which may be hours; they count from
    // now instead.
    auto clamp = [now](std::optional<double>& time) {
        if (time && *time > now) time = now;
    };
    clamp(belowSince_);
    clamp(activeSince_);
    clamp(hostSeenAt_);
    for (auto& [app, time] : lastFreshAt_) time = std::min(time, now);
    // Leaves at most one full grace from now: at 100, a limit of 500 becomes 110.
    wakeUntil_ = std::min(wakeUntil_, now + wakeGrace);
}

void SuiteStateMachine::update(const std::map<SuiteApp, GlanceRecord>& records, double now) {
    // Has to run before now_ is replaced, as a step back shows only against the previous time.
    if (now < now_) followClockBack(now);
    now_ = now;

    // Rebuilt on each call, so an app missing from `records` drops out at once. Its entry in
    // lastFreshAt_ remains and lets rows() list it as not running.
    latest_.clear();
    std::vector<const GlanceRecord*> fresh;
    for (const auto& [app, record] : records) {
        if (!participates(app)) continue;
        latest_.insert_or_assign(app, record);
        if (record.isFresh(now)) {
            fresh.push_back(&record);
            lastFreshAt_[app] = now;
        }
    }

    if (fresh.size() >= 2) {
        if (!isActive_) {
            isActive_ = true;
            activeSince_ = now;
            // Until a host is seen, hostMissing() measures from activeSince_, which gives a host
            // hostGrace seconds to appear.
            hostSeenAt_.reset();
        }
        belowSince_.reset();
    } else {
        if (!isActive_) return;
        if (now >= wakeUntil_) {
            // First below two at 100, the suite is still active at 109 and turns inactive at 110.
            // Two fresh records in between clear the mark, and the wait starts anew.
            if (!belowSince_) belowSince_ = now;
            if (now - *belowSince_ >= offDelay) {
                isActive_ = false;
                activeSince_.reset();
                hostSeenAt_.reset();
                belowSince_.reset();
                return;
            }
        } else {
            // The countdown cannot start during the grace: after a wake at 100 it begins at 110 at
            // the earliest, so the suite stays active until at least 120.
            belowSince_.reset();
        }
    }
    // Also reached while the off delay runs, so a host that is the last fresh app is still noted.
    for (const GlanceRecord* record : fresh) {
        if (record->hosting) hostSeenAt_ = now;
    }
}

void SuiteStateMachine::didWake(double now) {
    wakeUntil_ = now + wakeGrace;
    belowSince_.reset();
}

bool SuiteStateMachine::hostMissing() const {
    if (!isActive_) return false;
    std::optional<double> since = hostSeenAt_ ? hostSeenAt_ : activeSince_;
    if (!since) return false;
    // Exactly hostGrace seconds still count as present; only a longer gap means missing.
    return now_ - *since > hostGrace;
}

bool SuiteStateMachine::showsOwnIcon(bool optIn) const {
    return !isActive_ || optIn || hostMissing();
}

std::vector<SuiteRow> SuiteStateMachine::rows() const {
    std::vector<SuiteRow> result;
    for (SuiteApp app : allCases<SuiteApp>()) {
        if (!participates(app)) continue;
        auto record = latest_.find(app);
        if (record != latest_.end() && record->second.isFresh(now_)) {
            result.push_back(SuiteRow::running(record->second));
            continue;
        }
        auto freshAt = lastFreshAt_.find(app);
        // Counts from the last update that found the app fresh, and the 60th second is still
        // included. An app that was never fresh is not listed.
        if (freshAt != lastFreshAt_.end() && now_ - freshAt->second <= notRunningShown) {
            result.push_back(SuiteRow::notRunning(app));
        }
    }
    return result;
}

GlanceLevel SuiteStateMachine::worstLevel() const {
    GlanceLevel worst = GlanceLevel::ok;
    for (const SuiteRow& row : rows()) {
        // Rows that are not running have no record and do not affect the level.
        if (const GlanceRecord* record = row.record()) worst = std::max(worst, record->level);
    }
    return worst;
}

std::vector<std::pair<MetricRef, GlanceMetric>> SuiteStateMachine::menuBarValues(
    const std::optional<std::vector<MetricRef>>& chosen) const {
    // rows() returns a temporary that ends with the loop, so the records are copied here. Later
    // inserts do not move std::map elements, which keeps the pointers in `inOrder` valid.
    std::map<SuiteApp, GlanceRecord> running;
    std::vector<const GlanceRecord*> inOrder;
    for (const SuiteRow& row : rows()) {
        if (const GlanceRecord* record = row.record()) {
            inOrder.push_back(&running.insert_or_assign(record->app, *record).first->second);
        }
    }
    std::vector<std::pair<MetricRef, GlanceMetric>> result;
    if (chosen && !chosen->empty()) {
        // The cut comes before the lookup: of A, B and C with A not running, only B can appear and
        // C does not move up.
        std::size_t count = std::min(chosen->size(), SuiteSettings::maxMenuBarValues);
        for (std::size_t i = 0; i < count; ++i) {
            const MetricRef& ref = (*chosen)[i];
            auto record = running.find(ref.app);
            if (record == running.end()) continue;
            const auto& metrics = record->second.metrics;
            auto metric =
                std::find_if(metrics.begin(), metrics.end(), [&](const GlanceMetric& m) { return m.id == ref.metric; });
            if (metric != metrics.end()) result.emplace_back(ref, *metric);
        }
        // Returned even when empty: a choice that cannot be shown does not fall back to the first
        // metric.
        return result;
    }
    for (const GlanceRecord* record : inOrder) {
        if (record->metrics.empty()) continue;
        const GlanceMetric& first = record->metrics.front();
        result.emplace_back(MetricRef(record->app, first.id), first);
        break;
    }
    return result;
}

}  // namespace quorvel::suite
