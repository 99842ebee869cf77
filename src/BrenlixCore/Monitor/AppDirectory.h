#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace brenlix {

// An installed desktop app, as its desktop entry describes it.
struct InstalledApp {
    std::string id;                   // the desktop file id without ".desktop" ("org.gnome.Maps")
    std::string entryPath;            // the entry's file: what stands for the app's bundle path
    std::string name;                 // the entry's Name
    std::optional<std::string> icon;  // the entry's Icon, as written (a theme name or a path)

    bool operator==(const InstalledApp&) const = default;
};

// Decides which installed app a process belongs to: the application unit the
// desktop started it in (or its Flatpak id), else the desktop entry whose
// program is the process's executable. Owned by one sampler and called from
// its pass only.
class AppDirectory {
public:
    virtual ~AppDirectory() = default;

    // Called once before a pass identifies its new processes, so that units
    // and installed entries are seen as they are now.
    virtual void refresh() = 0;

    // Nothing when the process has no app identity (it stays a command).
    virtual std::optional<InstalledApp> appOf(std::int32_t pid,
                                              const std::optional<std::string>& executablePath) const = 0;
};

// The running system's: its control groups and the applications folders of
// $XDG_DATA_HOME and $XDG_DATA_DIRS.
std::shared_ptr<AppDirectory> makeSystemAppDirectory();

}  // namespace brenlix
