/*
 * Turns the suite's values and worst level into a plain description of the tray item, and keeps
 * the item's position in a key-value store. Image size, tint and badge follow from the level
 * alone, while title and accessibility label also take the values.
 */
#include "QuorvelUI/SuiteStatusItem.h"

namespace quorvel::ui {

namespace SuiteStatusItemPosition {
std::optional<double> read(const KeyValueStore& defaults) {
    return defaults.number(defaultsKey);
}
void write(double position, KeyValueStore& defaults) {
    defaults.setValue(defaultsKey, position);
}
}  // namespace SuiteStatusItemPosition

namespace SuiteMark {

std::vector<Arc> ring() {
    std::vector<Arc> arcs;
    const double step = 360.0 / 7.0;
    // Arc i starts at 90 + i * 51.43 degrees, so the first begins at the top. Each covers 62% of
    // its step, about 31.9 degrees, which leaves a gap of about 19.5.
    for (int i = 0; i < 7; ++i) arcs.push_back(Arc{Point{8, 8}, 6.2, 90 + i * step, 0.62 * step});
    return arcs;
}

Size imageSize(suite::GlanceLevel level) {
    return level == suite::GlanceLevel::ok ? Size{16, 16} : Size{30, 16};
}

std::optional<LevelSymbol> badge(suite::GlanceLevel level) {
    return Theme::glyph(level);
}

}  // namespace SuiteMark

StatusItemAppearance StatusItemAppearance::of(const MenuBarValues& values, suite::GlanceLevel worst,
                                              const NumberLocale& locale) {
    StatusItemAppearance look;
    look.markLevel = worst;
    look.imageSize = SuiteMark::imageSize(worst);
    if (worst != suite::GlanceLevel::ok) look.tint = Theme::color(worst);
    for (std::size_t i = 0; i < values.size(); ++i) {
        look.title += i == 0 ? " " : "  ";
        look.title += SuiteFormat::text(values[i].second, locale);
    }
    look.accessibilityLabel = SuiteFormat::accessibilityLabel(values, worst, locale);
    return look;
}

}  // namespace quorvel::ui
