#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenlix {

// Recognises the idle quit an intents daemon sends after it ran one of the
// app's actions, and refuses it while a window is open or a cleanup is busy.
// Every other quit request is granted. On Linux no such daemon exists, so
// quit requests arrive without a request description and are all granted.
namespace IntentQuitPolicy {

inline constexpr std::string_view idleQuitSenderPath = "/usr/libexec/linkd";
inline constexpr std::string_view idleQuitSenderSigningID = "com.apple.linkd";

struct Request {
    bool isQuitEvent = false;
    bool hasQuitReason = false;
    std::optional<std::string> senderPath;
    std::optional<std::string> senderSigningID;

    // A quit event without a reason, from exactly the daemon's path and signing id.
    bool isIdleQuitAfterIntent() const;

    bool operator==(const Request&) const = default;
};

bool refuses(const std::optional<Request>& request, bool windowOpen, bool cleanupBusy);

}  // namespace IntentQuitPolicy
}  // namespace brenlix
