/*
 * Turns metric values and levels into the text shown to users and read out by assistive tools.
 * NumberLocale captures the decimal point, separator and group sizes of a locale; number() formats
 * with two fixed decimals, then applies them. text() adds the unit or shows a state word, and
 * accessibilityLabel() joins the metrics and the level into one line.
 */
#include "QuorvelUI/SuiteFormat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace quorvel::ui {

namespace {

// The calling thread's number conventions, as localeconv() reads them.
NumberLocale fromConventions() {
    NumberLocale result;
    if (const lconv* conventions = localeconv()) {
        if (conventions->decimal_point && *conventions->decimal_point) result.decimalPoint = conventions->decimal_point;
        if (conventions->thousands_sep) result.thousandsSeparator = conventions->thousands_sep;
        if (conventions->grouping)
            for (const char* g = conventions->grouping; *g && *g != CHAR_MAX; ++g) result.grouping.push_back(*g);
    }
    // Group sizes mean nothing without a separator, so both are empty together.
    if (result.thousandsSeparator.empty()) result.grouping.clear();
    return result;
}

}  // namespace

NumberLocale NumberLocale::of(locale_t locale) {
    if (!locale) return NumberLocale();
    // localeconv() reads the calling thread's locale; switch to `locale` only
    // for the copy.
    locale_t previous = uselocale(locale);
    // Must run before the previous locale is put back, as localeconv() would then describe that
    // one.
    NumberLocale result = fromConventions();
    uselocale(previous);
    return result;
}

NumberLocale NumberLocale::current() {
    // A null argument only asks for the thread's locale and changes nothing.
    locale_t here = uselocale(static_cast<locale_t>(nullptr));
    if (here == LC_GLOBAL_LOCALE) return fromConventions();
    return of(here);
}

namespace SuiteFormat {

namespace {

std::string grouped(std::string_view digits, const NumberLocale& locale) {
    if (locale.grouping.empty() || locale.thousandsSeparator.empty()) return std::string(digits);
    // Group sizes from the right; the last size repeats.
    std::vector<std::string_view> parts;
    std::size_t end = digits.size();
    std::size_t index = 0;
    while (end > 0) {
        // With sizes 3 and 2, "1234567" is cut into "567", "34" and "12", then joined in reverse
        // as 12,34,567.
        const int size = locale.grouping[std::min(index, locale.grouping.size() - 1)];
        // A size that reaches the start takes all that is left, so "123" with size 3 gets no
        // leading separator.
        if (size <= 0 || static_cast<std::size_t>(size) >= end) {
            parts.push_back(digits.substr(0, end));
            break;
        }
        parts.push_back(digits.substr(end - size, size));
        end -= size;
        ++index;
    }
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!out.empty()) out += locale.thousandsSeparator;
        out += *it;
    }
    return out;
}

}  // namespace

std::string number(double value, const NumberLocale& locale) {
    if (!std::isfinite(value)) return "—";
    char buffer[64];
    // to_chars() ignores the locale and writes '.', which the split below relies on. A value too
    // long for the buffer, such as 1e70, comes out as a dash.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (error != std::errc()) return "—";
    std::string text(buffer, end);
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.erase(0, 1);
    std::string whole = text;
    std::string fraction;
    if (auto dot = text.find('.'); dot != std::string::npos) {
        whole = text.substr(0, dot);
        fraction = text.substr(dot + 1);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    }
    // -0.001 is written as "-0.00"; with its zeros stripped it would read "-0", so the sign goes.
    if (whole.find_first_not_of('0') == std::string::npos && fraction.empty()) negative = false;  // no "-0"
    std::string out = negative ? "-" : "";
    out += grouped(whole, locale);
    if (!fraction.empty()) out += locale.decimalPoint + fraction;
    return out;
}

std::string text(const suite::GlanceMetric& metric, const NumberLocale& locale) {
    if (auto word = metric.value.asState()) {
        std::string shown(suite::rawValue(*word));
        // Only a first letter from a to z is raised, whatever the locale.
        if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z') shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
        return shown;
    }
    // A metric with neither a state nor a number shows as 0.
    std::string shown = number(metric.value.asNumber().value_or(0), locale);
    // The no-break space keeps number and unit on one line.
    if (!metric.unit.empty()) shown += "\u00A0" + metric.unit;
    return shown;
}

std::string_view levelWord(suite::GlanceLevel level) {
    switch (level) {
        case suite::GlanceLevel::ok:
            return "ok";
        case suite::GlanceLevel::notice:
            return "notice";
        case suite::GlanceLevel::alert:
            return "alert";
    }
    // Reached only by a value outside the named levels.
    return "ok";
}

// One metric "Load" of 1.5 without a unit gives "Quorvel suite, Load 1.5, ok"; with no metrics it
// is "Quorvel suite, ok".
std::string accessibilityLabel(const MenuBarValues& values, suite::GlanceLevel worst, const NumberLocale& locale) {
    std::string out = "Quorvel suite";
    for (const auto& [ref, metric] : values) out += ", " + metric.label + " " + text(metric, locale);
    out += ", ";
    out += levelWord(worst);
    return out;
}

}  // namespace SuiteFormat
}  // namespace quorvel::ui
