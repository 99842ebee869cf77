#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Foundation/Executor.h"
#include "Foundation/Lifetime.h"
#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Dock/DockBadgeController.h"
#include "QuorvelBrenlix/Floating/FloatingMonitorController.h"
#include "QuorvelSuite/GlanceRecord.h"
#include "QuorvelUI/GlobalHotKey.h"

namespace quorvel::ui {
class SuiteParticipant;
}

namespace brenlix::app {

class MonitorStore;

// What the desktop controller needs of the suite participant.
class DesktopSuite {
public:
    virtual ~DesktopSuite() = default;
    virtual bool isActive() const = 0;
    // Runs synchronously at each change of isActive, before whatever the
    // participant does next (it may start hosting and grab the same keys).
    virtual quorvel::Subscription onActiveChange(std::function<void()> fn) = 0;
    virtual void publish(quorvel::suite::GlanceLevel level, std::vector<quorvel::suite::GlanceMetric> metrics,
                         std::int64_t ttl) = 0;
};

// Over the real participant.
class ParticipantDesktopSuite final : public DesktopSuite {
public:
    explicit ParticipantDesktopSuite(quorvel::ui::SuiteParticipant& participant) : participant_(participant) {}
    bool isActive() const override;
    quorvel::Subscription onActiveChange(std::function<void()> fn) override;
    void publish(quorvel::suite::GlanceLevel level, std::vector<quorvel::suite::GlanceMetric> metrics,
                 std::int64_t ttl) override;

private:
    quorvel::ui::SuiteParticipant& participant_;
};

struct DesktopControllerParts {
    quorvel::Executor& mainThread;  // later turns of the main loop
    quorvel::ui::HotKeyRegistry& hotKeys;
    std::unique_ptr<FloatingMonitorController> floating;
    std::unique_ptr<DockBadgeController> dock;
};

// Ties the monitor model to the floating monitor, the dock badges, the own
// Ctrl+Alt+M and the suite glance, and follows the suite's active state.
// Main thread only.
class DesktopController {
public:
    static constexpr std::int64_t glanceTTL = 10;

    DesktopController(MonitorStore& monitor, DesktopSuite& suite, DesktopControllerParts parts);
    ~DesktopController();
    DesktopController(const DesktopController&) = delete;
    DesktopController& operator=(const DesktopController&) = delete;

    FloatingMonitorController& floating() { return *floating_; }
    DockBadgeController& dock() { return *dock_; }
    quorvel::ui::GlobalHotKey* hotKey() const { return hotKey_.get(); }

private:
    void applySuite(bool sync);
    void releaseHotKey();
    void activeChanging();

    MonitorStore& monitor_;
    DesktopSuite& suite_;
    quorvel::Executor& main_;
    quorvel::ui::HotKeyRegistry& hotKeys_;
    std::unique_ptr<FloatingMonitorController> floating_;
    std::unique_ptr<DockBadgeController> dock_;
    std::unique_ptr<quorvel::ui::GlobalHotKey> hotKey_;
    quorvel::Subscription tracking_;
    bool applyQueued_ = false;
    quorvel::Lifetime lifetime_;
};

}  // namespace brenlix::app
