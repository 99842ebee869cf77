/*
 * Connects the suite participant and the app quitter to the interfaces the windows use. The
 * participant adapter caches two flags, refreshes them on the participant's signal and passes the
 * signal on when one of them differs. The actions object forwards window opening and program quit
 * to callbacks, and looks an app up afresh for every query or quit request.
 */
#include "QuorvelBrenlix/Views/DesktopAdapters.h"

#include "QuorvelUI/GlobalHotKey.h"
#include "QuorvelUI/Widgets/SuiteFloatingBar.h"

namespace brenlix::app {

SuiteParticipantAdapter::SuiteParticipantAdapter(quorvel::ui::SuiteParticipant& participant)
        : participant_(participant) {
    // Fills the cache before subscribing, so suiteState() is valid before the first signal
    // arrives.
    refresh();
    subscription_ = participant_.changed().subscribe([this] {
        // Copied before refresh() overwrites the cache; without the copy there would be nothing to
        // compare.
        const SuiteViewState before = state_;
        refresh();
        if (before.isActive != state_.isActive || before.showsOwnIcon != state_.showsOwnIcon) changed_.notify();
    });
}

void SuiteParticipantAdapter::refresh() {
    state_.isActive = participant_.isActive().get();
    state_.showsOwnIcon = participant_.showsOwnIcon();
}

std::function<QWidget*(QWidget*)> kitSuiteSection(quorvel::ui::SuiteParticipant& participant) {
    // The participant is captured by reference, so it must outlive the returned function.
    return [&participant](QWidget* parent) -> QWidget* {
        return new quorvel::ui::SuiteSettingsSection(participant, parent);
    };
}

DesktopAppActions::DesktopAppActions(AppQuitter& quitter, std::function<void(const std::string&)> openWindow,
                                     std::function<void()> quitProgram)
        : quitter_(quitter), openWindow_(std::move(openWindow)), quitProgram_(std::move(quitProgram)) {}

void DesktopAppActions::openWindow(const std::string& identifier) {
    if (openWindow_) openWindow_(identifier);
}

void DesktopAppActions::quitProgram() {
    if (quitProgram_) quitProgram_();
}

std::optional<std::int64_t> DesktopAppActions::runningApplication(const AppGroup& app) {
    const auto target = quitter_.runningApplication(app);
    // An app that isn't running and one that can't be quit both give an empty result, so callers
    // can't tell them apart.
    if (!target || !quitter_.canQuit(*target)) return std::nullopt;
    return target->pid;
}

void DesktopAppActions::quitApplication(const AppGroup& app) {
    // Found again at the moment of the request: the quitter checks that the
    // pid still names the same process before it asks.
    const auto target = quitter_.runningApplication(app);
    if (target && quitter_.canQuit(*target)) (void)quitter_.quit(*target);
}

std::string DesktopAppActions::hotKeyDisplayName() const {
    return std::string(quorvel::ui::GlobalHotKey::displayName);
}

}  // namespace brenlix::app
