#pragma once

#include <string>

namespace brenlix::app {

// What the desktop shell offers the models for opening windows: the
// window-opening action of its scenes, activation and the appearance.
class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    // Opens, or brings forward, the window with this identifier
    // ("dashboard", "cleanup", "settings").
    virtual void openWindow(const std::string& identifier) = 0;
    // Makes this app the active one, its windows in front.
    virtual void activateApp() = 0;
    // Dark or light look for the whole app ("--appearance").
    virtual void setDarkAppearance(bool dark) = 0;
};

}  // namespace brenlix::app
