#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Executor.h"
#include "QuorvelBrenlix/Services/IntentRouter.h"

namespace brenlix::app {

// The fixed description of one desktop action, carried by the session-bus
// service's introspection data.
struct ActionInfo {
    std::string_view method;  // bus method name
    std::string_view title;
    bool opensApp = false;
    std::string_view phrase;      // empty when the action has no ready-made phrase
    std::string_view shortTitle;  // empty likewise
    std::string_view systemImage;
};

namespace ActionCatalog {

inline constexpr std::string_view applicationName = "Quorvel Brenlix";
inline constexpr std::string_view busName = "com.quorvel.brenlix";
inline constexpr std::string_view objectPath = "/com/quorvel/brenlix";
inline constexpr std::string_view interfaceName = "com.quorvel.brenlix.Actions";

inline constexpr ActionInfo memoryInUse{"MemoryInUse",   "Memory in use (Quorvel Brenlix)",
                                        false,           "Memory in use in Quorvel Brenlix",
                                        "Memory in use", "memorychip"};
inline constexpr ActionInfo topMemoryApps{"TopMemoryApps",
                                          "What uses the most memory (Quorvel Brenlix)",
                                          false,
                                          "What uses the most memory in Quorvel Brenlix",
                                          "Top memory apps",
                                          "list.number"};
inline constexpr ActionInfo openCleanup{"OpenCleanup", "Clean regenerable caches (Quorvel Brenlix)", true, "", "", ""};
inline constexpr std::array<ActionInfo, 3> all{memoryInUse, topMemoryApps, openCleanup};

// The interface's introspection XML (one <interface> element).
std::string introspectionXml();

}  // namespace ActionCatalog

// Only this user's own processes may run the actions.
namespace ActionAccess {
// True when the caller's uid is known and equals ours.
bool allows(std::optional<uid_t> caller, uid_t ours);
inline constexpr std::string_view deniedError = "org.freedesktop.DBus.Error.AccessDenied";
inline constexpr std::string_view deniedMessage = "Only the user running Quorvel Brenlix may call its actions";
}  // namespace ActionAccess

// The three desktop actions. Answers are delivered on the main executor.
class DesktopActions {
public:
    DesktopActions(IntentRouter& router, ActionSampler& sampler, quorvel::Executor& main)
            : router_(router), sampler_(sampler), main_(main) {}

    // A fresh light sample of its own, never the app's models.
    void memoryInUse(std::function<void(int percent, std::string dialog)> done);
    // The three apps with the largest memory footprint.
    void topMemoryApps(std::function<void(std::vector<std::string> names, std::string dialog)> done);
    // Opens the cleanup window now or as soon as windows can be opened.
    void openCleanup();

private:
    IntentRouter& router_;
    ActionSampler& sampler_;
    quorvel::Executor& main_;
};

}  // namespace brenlix::app
