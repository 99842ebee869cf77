#pragma once

#include <memory>
#include <optional>

#include "Foundation/Lifetime.h"
#include "QuorvelUI/FloatingPanel.h"
#include "QuorvelUI/GlobalHotKey.h"
#include "QuorvelUI/SuiteStatusItem.h"

namespace quorvel::ui {

class SuiteParticipant;

// What a member owns while it hosts: the shared tray item, the suite's
// floating bar and the Ctrl+Alt+M hot key. Main thread only; the owner calls
// tearDown() before dropping it.
class SuiteHost {
public:
    static constexpr Size barSize{300, 132};
    static constexpr Size expandedSize{340, 460};
    static constexpr double idleAlpha = 1.0;

    // hotKeys: null makes no hot key.
    SuiteHost(SuiteParticipant& participant, const SuiteStatusItemFactory& factory, PanelBackend* panels,
              HotKeyRegistry* hotKeys);
    ~SuiteHost();
    SuiteHost(const SuiteHost&) = delete;
    SuiteHost& operator=(const SuiteHost&) = delete;

    SuiteParticipant& participant() const { return participant_; }
    SuiteStatusItem* statusItem() const { return statusItem_.get(); }
    FloatingPanel* panel() const { return panel_.get(); }
    GlobalHotKey* hotKey() const { return hotKey_.get(); }

    void update();
    void tearDown();
    // The hot key's action: flips the floating bar in the suite settings.
    void toggleFloatingBar();

    static bool same(const MenuBarValues& a, const MenuBarValues& b);

private:
    FloatingPanel& makePanel(std::optional<Point> topLeft);
    void logHotKey();

    SuiteParticipant& participant_;
    PanelBackend* panels_;
    std::unique_ptr<SuiteStatusItem> statusItem_;
    std::unique_ptr<FloatingPanel> panel_;
    std::unique_ptr<GlobalHotKey> hotKey_;
    std::optional<std::pair<MenuBarValues, suite::GlanceLevel>> shown_;
    Lifetime lifetime_;
};

}  // namespace quorvel::ui
