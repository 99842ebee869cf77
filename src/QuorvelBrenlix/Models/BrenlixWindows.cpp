/*
 * Answers from a list of window states whether a given window is open; the registry overload
 * fetches the current list and defers to the other.
 */
#include "QuorvelBrenlix/Models/BrenlixWindows.h"

namespace brenlix::app::BrenlixWindows {

bool isOpen(const std::vector<WindowState>& windows, std::string_view identifier) {
    for (const WindowState& window : windows) {
        if (!window.identifier) continue;
        const std::string_view id = *window.identifier;
        // The size test comes first so the index stays in range: "main" matches "main-2", not
        // "mainly".
        const bool matches = id == identifier ||
                             (id.size() > identifier.size() && id.substr(0, identifier.size()) == identifier &&
                              id[identifier.size()] == '-');
        if (matches && (window.visible || window.miniaturized)) return true;
    }
    return false;
}

bool isOpen(const WindowRegistry& registry, std::string_view identifier) {
    return isOpen(registry.windows(), identifier);
}

}  // namespace brenlix::app::BrenlixWindows
