/*
 * Formats numbers through std::to_chars into stack buffers, so each result is independent of the
 * locale.
 */
#include "QuorvelBrenlix/Views/Content/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace brenlix::app::text {

std::string fixed(double value, int precision) {
    if (!std::isfinite(value)) return dash;
    char buffer[400];  // any finite double in fixed notation fits
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    // Reached when the precision asks for more characters than the buffer holds, such as 400
    // decimals.
    if (ec != std::errc()) return dash;
    std::string out(buffer, end);
    return out;
}

std::string decimal(std::int64_t value) {
    // The longest 64-bit value, sign included, takes 20 characters, so the conversion cannot fail
    // and its error code is ignored.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

std::string decimal(std::uint64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

std::string count(std::int64_t n, const std::string& singular, const std::string& plural) {
    return decimal(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace brenlix::app::text
