/*
 * Turns one system glance into the texts, colour and bar length of the collapsed monitor, and the
 * stored appearance choices into picker rows. Both are plain functions of their arguments, so
 * equal inputs give equal content that can be compared.
 */
#include "QuorvelBrenlix/Floating/FloatingBarContent.h"

#include <algorithm>
#include <charconv>

#include "BrenlixCore/Util/ByteFormat.h"
#include "QuorvelBrenlix/Views/Content/MenuBarLabel.h"

namespace brenlix::app {

namespace {

const std::string dash = "\u2014";

// "%.0f%%" in the C locale, whatever the desktop's.
std::string percent(double value) {
    // A value too long for the buffer, such as 1e100 with its 101 digits, yields the dash. The
    // value is already in percent: 12.4 gives "12%".
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    if (ec != std::errc()) return dash;
    return std::string(buffer, end) + "%";
}

}  // namespace

FloatingBarContent floatingBarContent(const std::optional<SystemGlance>& glance) {
    FloatingBarContent content;
    if (!glance) {
        content.dot = palette::gray;
        content.memory = content.cpu = content.disk = dash;
        return content;
    }
    content.dot = pressureColor(glance->pressure);
    // A zero total would divide by zero, so the bar then keeps its default 2 points. Otherwise
    // half-used memory gives 15, a 0.05 share gives 1.5 raised to 2, and a share above 1 stops at
    // 30.
    if (glance->memoryTotal > 0) {
        const double fraction = static_cast<double>(glance->memoryUsed) / static_cast<double>(glance->memoryTotal);
        content.memoryFill = fraction > 1 ? 30 : std::max(2.0, fraction * 30);
    }
    content.memory = std::to_string(MenuBarLabel::memoryPercent(*glance)) + "%";
    content.cpu = glance->cpuLoad ? percent(*glance->cpuLoad) : dash;
    content.disk = ByteFormat::string(glance->diskFree);
    return content;
}

std::vector<FloatingPicker> floatingOptionPickers(FloatingTheme theme, FloatingLook look) {
    auto choice = [](const char* control, const char* title, bool selected) {
        return FloatingPickerChoice{control, title, selected};
    };
    // Selection is derived by comparing with the stored value, so at most one choice per picker is
    // marked.
    return {
        {"Theme",
         {choice("theme-system", "System", theme == FloatingTheme::system),
          choice("theme-light", "Light", theme == FloatingTheme::light),
          choice("theme-dark", "Dark", theme == FloatingTheme::dark)}},
        {"Look",
         {choice("look-glass", "Glass", look == FloatingLook::glass),
          choice("look-solid", "Solid", look == FloatingLook::solid),
          choice("look-subtle", "Fade 60%", look == FloatingLook::subtle),
          choice("look-faint", "Fade 35%", look == FloatingLook::faint)}},
    };
}

}  // namespace brenlix::app
