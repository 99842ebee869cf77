#pragma once

#include <string>

namespace brenlix::app {

// The app's login item: an XDG autostart entry in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart when the variable is unset or not absolute).
class LoginItem {
public:
    static constexpr const char* fileName = "com.quorvel.brenlix.desktop";

    // The entry for `executable` at `entryPath`.
    LoginItem(std::string entryPath, std::string executable);
    // The entry of this program (its resolved executable) in the user's folder.
    static LoginItem forThisProgram();
    static std::string autostartFolder();

    const std::string& entryPath() const { return entryPath_; }

    // The entry exists, is not Hidden and not switched off for GNOME.
    bool isEnabled() const;
    // Writes the entry atomically, or removes it. An empty answer is success,
    // otherwise it is the system's description of the failure.
    std::string setEnabled(bool enabled) const;

    // The entry's text.
    std::string entryText() const;
    // An Exec value that runs exactly `program` (quoted and escaped as the
    // Desktop Entry Specification asks).
    static std::string execValue(const std::string& program);

private:
    std::string entryPath_;
    std::string executable_;
};

}  // namespace brenlix::app
