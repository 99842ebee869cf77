/*
 * Hands out the desktop pieces it owns as borrowed pointers, so the SuiteDesktop it returns must
 * not outlive it.
 */
#include "QuorvelUI/Widgets/SystemSuiteDesktop.h"

#include "QuorvelUI/Qt/TrayStatusItem.h"
#include "QuorvelUI/Widgets/SuitePopover.h"

namespace quorvel::ui {

SystemSuiteDesktop::SystemSuiteDesktop(KeyValueStore& defaults)
        : defaults_(defaults), registry_(std::make_unique<HotKeyRegistry>(keys_, executor_)) {}

SuiteDesktop SystemSuiteDesktop::desktop() {
    SuiteDesktop d{
        systemClock(), scheduler_, executor_, defaults_,
        TrayStatusItem::factory(defaults_, [](SuiteParticipant& p) -> QWidget* { return new SuitePopover(p); })};
    d.watcher = &watcher_;
    d.openRequests = &open_;
    d.systemEvents = &events_;
    d.panels = &panels_;
    // Null tells the participant there are no hot keys; hotKeys() still returns the registry.
    d.hotKeys = keys_.available() ? registry_.get() : nullptr;
    d.apps = &apps_;
    return d;
}

}  // namespace quorvel::ui
