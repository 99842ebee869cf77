#include "BrenlixCore/Util/ByteFormat.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace brenlix::ByteFormat {
namespace {

// Fixed notation with the given precision. std::to_chars never consults the
// locale, so the separator is always "." and there is no grouping; its
// rounding is the exact round-half-to-even of printf's "%.*f".
std::string fixed(double value, int precision, std::string_view unit) {
    char buffer[400];  // enough for any finite double in fixed notation
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    text += ' ';
    text += unit;
    return text;
}

}  // namespace

std::string string(std::uint64_t bytes) {
    const double n = static_cast<double>(bytes);
    if (bytes <= 999) {
        char digits[4];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, bytes);
        (void)ec;
        return std::string(digits, end) + " B";
    }
    if (bytes <= 999'999) {
        return fixed(n / 1000.0, 0, "KB");
    }
    if (bytes <= 999'999'999) {
        return fixed(n / 1'000'000.0, 0, "MB");
    }
    if (bytes <= 999'999'999'999) {
        return fixed(n / 1'000'000'000.0, 1, "GB");
    }
    return fixed(n / 1'000'000'000'000.0, 2, "TB");
}

std::string signedString(std::int64_t bytes) {
    if (bytes >= 0) {
        return string(static_cast<std::uint64_t>(bytes));
    }
    // Negate in unsigned arithmetic so the smallest value has a magnitude.
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(bytes);
    return "\u2212" + string(magnitude);
}

std::string memory(std::uint64_t bytes) {
    const double n = static_cast<double>(bytes);
    if (bytes < 1'048'576) {
        return fixed(n / 1024.0, 0, "KB");
    }
    if (bytes < 1'073'741'824) {
        return fixed(n / 1'048'576.0, 0, "MB");
    }
    return fixed(n / 1'073'741'824.0, 2, "GB");
}

std::string rate(std::optional<double> perSecond) {
    if (!perSecond) {
        return "\u2014";
    }
    double value = *perSecond;
    // Not-a-number reads as nothing moved; huge rates saturate instead of
    // converting out of range, which would be undefined.
    if (!(value > 0)) {
        value = 0;
    }
    std::uint64_t whole;
    if (value >= 18446744073709551616.0) {
        whole = std::numeric_limits<std::uint64_t>::max();
    } else {
        whole = static_cast<std::uint64_t>(value);
    }
    return string(whole) + "/s";
}

Parts parts(std::uint64_t bytes, bool asMemory) {
    const std::string text = asMemory ? memory(bytes) : string(bytes);
    const auto space = text.rfind(' ');
    if (space == std::string::npos) {
        return Parts{text, ""};
    }
    return Parts{text.substr(0, space), text.substr(space + 1)};
}

}  // namespace brenlix::ByteFormat
