/*
 * Defines the contract between the settings form and the monitor model: a value record to read,
 * one setter per setting and a change notice. The form reads a SettingsViewState, writes through a
 * setter and reads again when notified.
 */
#pragma once

#include "BrenlixCore/Alerts/AlertSettings.h"
#include "BrenlixCore/Dock/DockBadgeSettings.h"
#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Models/MonitorSettings.h"

#include <functional>

namespace brenlix::app {

// The monitor model's settings as the settings form reads them, by the
// model's member names.
struct SettingsViewState {
    // The form also uses a default-constructed record to obtain its fixed labels.
    MenuBarDisplay menuBarDisplay = MenuBarDisplay::barAndPercent;
    bool floatingVisible = false;
    FloatingTheme floatingTheme = FloatingTheme::system;
    FloatingLook floatingLook = FloatingLook::glass;
    DockBadgeMode dockBadges = DockBadgeMode::off;
    DockBadgeSettings dockBadgeSettings;
    AlertSettings alertSettings;
    bool operator==(const SettingsViewState&) const = default;
};

// Every control writes straight through to the model.
class SettingsViewModel {
public:
    virtual ~SettingsViewModel() = default;
    // Returns a copy, which does not follow later changes.
    virtual SettingsViewState settingsState() const = 0;
    // The callback carries no data; the listener calls settingsState() again.
    virtual quorvel::Subscription subscribeSettings(std::function<void()> changed) = 0;
    virtual void setMenuBarDisplay(MenuBarDisplay value) = 0;
    virtual void setFloatingVisible(bool value) = 0;
    virtual void setFloatingTheme(FloatingTheme value) = 0;
    virtual void setFloatingLook(FloatingLook value) = 0;
    virtual void setDockBadges(DockBadgeMode value) = 0;
    // Takes the whole record, so start from the current one to keep the other fields.
    virtual void setDockBadgeSettings(DockBadgeSettings value) = 0;
    virtual void setAlertSettings(AlertSettings value) = 0;
};

}  // namespace brenlix::app
