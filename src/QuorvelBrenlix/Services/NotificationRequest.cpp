/*
 * Turns an alert and a wall-clock time into the texts of a desktop notification, leaving the
 * caller one choice: whether the body is escaped.
 */
#include "QuorvelBrenlix/Services/NotificationRequest.h"

#include <charconv>

namespace brenlix::app {

std::string notificationIdentifier(AlertKind kind, std::chrono::system_clock::time_point now) {
    // Whole seconds and the fraction apart: the clock's count of ticks as one
    // double would lose the fraction's last digits.
    const auto since = now.time_since_epoch();
    // Rounding down, not toward zero, keeps the fraction from 0 up to 1 even before 1970: -0.25 s
    // splits into -1 and 0.75.
    const auto whole = std::chrono::floor<std::chrono::seconds>(since);
    const double seconds = static_cast<double>(whole.count()) + std::chrono::duration<double>(since - whole).count();
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed);
    std::string text(digits, result.ptr);
    // A whole second prints without a point, so 1767225600 becomes "1767225600.0", while
    // 1767225600.25 stays as it is.
    if (text.find('.') == std::string::npos) text += ".0";
    return std::string(rawValue(kind)) + "-" + text;
}

std::string escapeBodyMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands added here are not escaped again: "<b>" gives
    // "&lt;b&gt;". Text that already holds "&lt;" comes out as "&amp;lt;".
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

NotificationRequest makeNotificationRequest(const Alert& alert, std::chrono::system_clock::time_point now,
                                            bool serverReadsMarkup) {
    return NotificationRequest{alert.title, serverReadsMarkup ? escapeBodyMarkup(alert.body) : alert.body,
                               notificationIdentifier(alert.kind, now)};
}

}  // namespace brenlix::app
