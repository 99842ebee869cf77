#pragma once

// The suite participant and the app's desktop services as the windows see
// them.

#include <functional>

#include "QuorvelBrenlix/Services/AppQuitter.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelUI/SuiteParticipant.h"

class QWidget;
#include <string>

namespace brenlix::app {

class SuiteParticipantAdapter final : public SuiteViewModel {
public:
    explicit SuiteParticipantAdapter(quorvel::ui::SuiteParticipant& participant);
    const SuiteViewState& suiteState() const override { return state_; }
    quorvel::Subscription subscribeSuite(std::function<void()> changed) override {
        return changed_.subscribe(std::move(changed));
    }

private:
    void refresh();
    quorvel::ui::SuiteParticipant& participant_;
    SuiteViewState state_;
    quorvel::Signal0 changed_;
    quorvel::Subscription subscription_;
};

// Window opening and the program's quit come from the shell; the rows'
// Quit goes through the app quitter (the windows' polite close request).
// The settings form's "Suite" section: the kit's own-icon switch.
std::function<QWidget*(QWidget* parent)> kitSuiteSection(quorvel::ui::SuiteParticipant& participant);

class DesktopAppActions final : public AppActions {
public:
    DesktopAppActions(AppQuitter& quitter, std::function<void(const std::string&)> openWindow,
                      std::function<void()> quitProgram);
    void openWindow(const std::string& identifier) override;
    void quitProgram() override;
    std::optional<std::int64_t> runningApplication(const AppGroup& app) override;
    void quitApplication(const AppGroup& app) override;
    std::string hotKeyDisplayName() const override;

private:
    AppQuitter& quitter_;
    std::function<void(const std::string&)> openWindow_;
    std::function<void()> quitProgram_;
};

}  // namespace brenlix::app
