/*
 * Connects the monitor model's hooks to the floating monitor, the dock badges and the suite. Ticks
 * refresh the dock, desktop changes also sync the floating monitor, and glances are published to
 * the suite. While the suite is active the floating monitor is suppressed and the app's own hot
 * key is released. An activity change drops the key synchronously and leaves the rest to a posted
 * applySuite.
 */
#include "QuorvelBrenlix/Shell/DesktopController.h"

#include "BrenlixCore/Monitor/SuiteGlance.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Models/SuiteGlanceMetrics.h"
#include "QuorvelUI/SuiteParticipant.h"

namespace brenlix::app {

bool ParticipantDesktopSuite::isActive() const {
    return participant_.isActive().get();
}

quorvel::Subscription ParticipantDesktopSuite::onActiveChange(std::function<void()> fn) {
    return participant_.isActive().subscribe([fn = std::move(fn)](const bool&) { fn(); });
}

void ParticipantDesktopSuite::publish(quorvel::suite::GlanceLevel level,
                                      std::vector<quorvel::suite::GlanceMetric> metrics, std::int64_t ttl) {
    participant_.publish(level, std::move(metrics), ttl);
}

DesktopController::DesktopController(MonitorStore& monitor, DesktopSuite& suite, DesktopControllerParts parts)
        : monitor_(monitor),
          suite_(suite),
          main_(parts.mainThread),
          hotKeys_(parts.hotKeys),
          floating_(std::move(parts.floating)),
          dock_(std::move(parts.dock)) {
    monitor_.onDesktopChange = lifetime_.guard([this] {
        floating_->sync();
        dock_->refresh();
    });
    monitor_.onTick = lifetime_.guard([this] { dock_->refresh(); });
    DesktopSuite* suitePtr = &suite_;
    // Holds the suite pointer and not the controller; the destructor clears this hook, so it is
    // not called through the model afterwards.
    monitor_.onGlance = [suitePtr](const SystemGlance& glance) {
        const SuiteGlance suiteGlance(glance);
        suitePtr->publish(kitLevel(suiteGlance.level), kitMetrics(suiteGlance), glanceTTL);
    };
    // Sets suppression and the hot key from the current state without drawing; the first sync and
    // refresh wait for the turn posted below.
    applySuite(false);
    tracking_ = suite_.onActiveChange(lifetime_.guard([this] { activeChanging(); }));
    main_.post(lifetime_.guard([this] {
        floating_->sync();
        dock_->refresh();
    }));
}

DesktopController::~DesktopController() {
    // Ends the callbacks' lifetime and the subscription first, so nothing calls back into the
    // controller while the rest is taken apart.
    lifetime_.end();
    tracking_.reset();
    // The hooks reach the participant and the overlays, which go before the
    // monitor model does.
    monitor_.onDesktopChange = nullptr;
    monitor_.onTick = nullptr;
    monitor_.onGlance = nullptr;
    releaseHotKey();
}

void DesktopController::applySuite(bool sync) {
    const bool active = suite_.isActive();
    floating_->suppressed = active;
    if (active) {
        // A key already held is kept, so repeated inactive passes do not grab it twice.
        releaseHotKey();
    } else if (!hotKey_) {
        MonitorStore* monitor = &monitor_;
        hotKey_ = std::make_unique<quorvel::ui::GlobalHotKey>(
            hotKeys_, quorvel::ui::GlobalHotKey::suiteKeyCode, quorvel::ui::GlobalHotKey::suiteModifiers,
            lifetime_.guard([monitor] { monitor->floatingVisible.set(!monitor->floatingVisible.get()); }));
    }
    if (sync) {
        floating_->sync();
        dock_->refresh();
    }
}

void DesktopController::releaseHotKey() {
    if (!hotKey_) return;
    hotKey_->invalidate();
    hotKey_.reset();
}

void DesktopController::activeChanging() {
    // Let go of the keys at once: a host starting in this same change grabs
    // them next. The rest follows on the next main-loop turn.
    releaseHotKey();
    // Several changes before the posted turn share one pass. applySuite reads isActive afresh, so
    // on then off within one turn ends as off.
    if (applyQueued_) return;
    applyQueued_ = true;
    main_.post(lifetime_.guard([this] {
        applyQueued_ = false;
        applySuite(true);
    }));
}

}  // namespace brenlix::app
