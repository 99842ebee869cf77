#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenlix::app {

// One window of the application as the shell lists it.
struct WindowState {
    std::optional<std::string> identifier;  // windows without one are skipped
    bool visible = false;
    bool miniaturized = false;

    bool operator==(const WindowState&) const = default;
};

// The application's current windows (main thread).
class WindowRegistry {
public:
    virtual ~WindowRegistry() = default;
    virtual std::vector<WindowState> windows() const = 0;
};

namespace BrenlixWindows {

// True when some window whose identifier is `identifier`, or begins with it
// followed by "-", is visible or miniaturized.
bool isOpen(const std::vector<WindowState>& windows, std::string_view identifier);
bool isOpen(const WindowRegistry& registry, std::string_view identifier);

}  // namespace BrenlixWindows
}  // namespace brenlix::app
