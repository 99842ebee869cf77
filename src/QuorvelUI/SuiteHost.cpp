/*
 * Keeps the shared tray item, the floating bar and the hot key in step with the participant's
 * state. Data flows one way: update() reads values, worst level and settings from the participant
 * and passes them on. User actions go back to the participant, as when the hot key flips a setting
 * and setSettings() then calls update() again. Callbacks run through lifetime_, so none reaches
 * the host once its destructor has begun.
 */
#include "QuorvelUI/SuiteHost.h"

#include "QuorvelUI/SuiteParticipant.h"

namespace quorvel::ui {

SuiteHost::SuiteHost(SuiteParticipant& participant, const SuiteStatusItemFactory& factory, PanelBackend* panels,
                     HotKeyRegistry* hotKeys)
        : participant_(participant), panels_(panels) {
    if (factory.make) statusItem_ = factory.make(*this);
    if (hotKeys) {
        hotKey_ = std::make_unique<GlobalHotKey>(*hotKeys, GlobalHotKey::suiteKeyCode, GlobalHotKey::suiteModifiers,
                                                 lifetime_.guard([this] { toggleFloatingBar(); }));
        logHotKey();
    }
    // shown_ is still empty here, so this first call always hands the new tray item its values.
    update();
}

SuiteHost::~SuiteHost() {
    lifetime_.end();
}

// The three failures share one log key, so a participant logs just the first of them, even across
// several hosts.
void SuiteHost::logHotKey() {
    if (!hotKey_ || hotKey_->isRegistered()) return;
    const std::string shortcut(GlobalHotKey::displayName);
    switch (hotKey_->lastResult()) {
        case HotKeyGrab::heldByOtherProgram:
            participant_.logOnce("shortcut", "the suite shortcut " + shortcut +
                                                 " could not be registered: another program holds the same keys;"
                                                 " trying again at each update");
            break;
        case HotKeyGrab::duplicateInProcess:
            participant_.logOnce("shortcut", "the suite shortcut " + shortcut +
                                                 " could not be registered: this app still holds the same keys"
                                                 " (a duplicate in one process)");
            break;
        case HotKeyGrab::invalid:
            participant_.logOnce("shortcut", "the suite shortcut " + shortcut +
                                                 " could not be registered: the key or its modifiers cannot be"
                                                 " expressed on this desktop");
            break;
        case HotKeyGrab::registered:
            break;
    }
}

bool SuiteHost::same(const MenuBarValues& a, const MenuBarValues& b) {
    return SuiteParticipant::sameValues(a, b);
}

void SuiteHost::update() {
    const MenuBarValues& values = participant_.menuBarValues().get();
    const suite::GlanceLevel worst = participant_.worstLevel().get();
    // The tray item is redrawn only when the values or the level differ from what it last got;
    // update() also runs at ticks that change nothing.
    if (!shown_ || shown_->second != worst || !same(values, shown_->first)) {
        if (statusItem_) statusItem_->update(values, worst);
        shown_ = std::make_pair(values, worst);
    }
    // An X11 grab is exclusive across programs: keep asking until the other
    // program lets go.
    if (hotKey_ && hotKey_->lastResult() == HotKeyGrab::heldByOtherProgram) hotKey_->retry();

    if (!panels_) return;
    const suite::SuiteSettings& s = participant_.settings();
    if (s.floatingVisible) {
        std::optional<Point> saved;
        if (s.floatingTopLeft) saved = Point{s.floatingTopLeft->x, s.floatingTopLeft->y};
        // The saved corner matters only when the panel is first made. Hiding keeps the panel, so
        // showing it again reuses the same object.
        FloatingPanel& panel = panel_ ? *panel_ : makePanel(saved);
        panel.setExpanded(s.floatingExpanded);
        if (!panel.isVisible()) panel.show();
    } else if (panel_) {
        panel_->hide();
    }
}

FloatingPanel& SuiteHost::makePanel(std::optional<Point> topLeft) {
    PanelBackend* backend = panels_;
    SuiteParticipant* participant = &participant_;
    auto makeWindow = [this, backend, participant](Size size) -> std::unique_ptr<PanelWindow> {
        return backend->makeWindow(size, *participant, lifetime_.guard([this](bool hovering) {
            // panel_ is null until the constructor call in makePanel() has returned, and again
            // after tearDown().
            if (panel_) panel_->setHovering(hovering);
        }));
    };
    auto onMove = lifetime_.guard([this](Point corner) { participant_.floatingBarMoved(corner); });
    panel_ = std::make_unique<FloatingPanel>(*panels_, std::move(makeWindow), barSize, expandedSize, topLeft,
                                             std::move(onMove), idleAlpha);
    return *panel_;
}

void SuiteHost::toggleFloatingBar() {
    // Works on a copy, because setSettings() ignores settings equal to the ones it holds.
    suite::SuiteSettings s = participant_.settings();
    s.floatingVisible = !s.floatingVisible;
    participant_.setSettings(s);
}

// Each piece is withdrawn, hidden or invalidated before it is destroyed. A second call finds null
// pointers and does nothing.
void SuiteHost::tearDown() {
    if (statusItem_) {
        statusItem_->withdraw();
        statusItem_.reset();
    }
    if (panel_) {
        panel_->hide();
        panel_.reset();
    }
    if (hotKey_) {
        hotKey_->invalidate();
        hotKey_.reset();
    }
}

}  // namespace quorvel::ui
