#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "BrenlixCore/Alerts/Alert.h"

namespace brenlix::app {

// One alert as a desktop notification (org.freedesktop.Notifications).
struct NotificationRequest {
    static constexpr std::string_view appName = "Quorvel Brenlix";
    static constexpr std::string_view desktopEntry = "com.quorvel.brenlix";  // the desktop-entry hint
    static constexpr std::string_view appIcon = "com.quorvel.brenlix";       // the installed theme icon
    static constexpr std::string_view identifierHint = "x-quorvel-identifier";

    std::string summary;     // plain text, always
    std::string body;        // escaped when the server reads markup
    std::string identifier;  // "<kind>-<seconds since 1970>"

    bool operator==(const NotificationRequest&) const = default;
};

// The alert kind's raw value, "-", and the time in seconds since 1970 in its
// shortest round-trip fixed form with at least one digit after the point
// ("lowDisk-1767225600.25", "heavyApp-1767225600.0").
std::string notificationIdentifier(AlertKind kind, std::chrono::system_clock::time_point now);

// & < > as entities, so a server that reads body markup shows the text as is.
std::string escapeBodyMarkup(std::string_view text);

NotificationRequest makeNotificationRequest(const Alert& alert, std::chrono::system_clock::time_point now,
                                            bool serverReadsMarkup);

}  // namespace brenlix::app
