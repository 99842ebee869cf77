#pragma once

#include <locale.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QuorvelSuite/GlanceRecord.h"
#include "QuorvelSuite/MetricRef.h"

namespace quorvel::ui {

using MenuBarValues = std::vector<std::pair<suite::MetricRef, suite::GlanceMetric>>;

// How numbers are written in one locale: its decimal separator and digit
// grouping. Digits always come from std::to_chars; only the separators are
// taken from the locale.
struct NumberLocale {
    std::string decimalPoint = ".";
    std::string thousandsSeparator;  // empty: no grouping
    std::vector<int> grouping;       // as in localeconv(): sizes from the right, the last repeats

    static NumberLocale c() { return {}; }
    static NumberLocale of(locale_t locale);
    // The calling thread's locale (the desktop's, once the app has set it).
    static NumberLocale current();
};

namespace SuiteFormat {

// "Paused" for a state word; up to two fraction digits without trailing
// zeros for a number, then a no-break space and the unit when there is one.
std::string text(const suite::GlanceMetric& metric, const NumberLocale& locale);
std::string number(double value, const NumberLocale& locale);
std::string_view levelWord(suite::GlanceLevel level);  // "ok", "notice", "alert"
// "Quorvel suite, CPU 12 %, ok"
std::string accessibilityLabel(const MenuBarValues& values, suite::GlanceLevel worst, const NumberLocale& locale);

}  // namespace SuiteFormat
}  // namespace quorvel::ui
