/*
 * Rules behind the two menu-bar-value pickers: what can be chosen, what a slot holds now, and
 * which settings result from a pick. Reading and writing both start from currentList(), so a pick
 * builds on the same values the picker displays. Nothing is changed in place; slotWritten()
 * returns a new settings object.
 */
#include "QuorvelUI/PickerRules.h"

#include <algorithm>

namespace quorvel::ui::PickerRules {

std::vector<MetricChoice> choices(const std::vector<suite::SuiteRow>& rows) {
    std::vector<MetricChoice> out;
    for (const suite::SuiteRow& row : rows) {
        const suite::GlanceRecord* record = row.record();
        if (!record) continue;
        for (const suite::GlanceMetric& metric : record->metrics)
            out.push_back(
                {suite::MetricRef(record->app, metric.id), suite::shortName(record->app) + ": " + metric.label});
    }
    return out;
}

namespace {

std::vector<suite::MetricRef> currentList(const suite::SuiteSettings& settings, const MenuBarValues& shown) {
    // A stored list wins even when it is empty, so choosing "None" everywhere does not bring the
    // shown values back.
    if (settings.menuBarValues) return *settings.menuBarValues;
    std::vector<suite::MetricRef> list;
    for (const auto& [ref, metric] : shown) list.push_back(ref);
    return list;
}

}  // namespace

std::optional<suite::MetricRef> slotValue(const suite::SuiteSettings& settings, const MenuBarValues& shown, int slot) {
    if (slot < 0) return std::nullopt;
    auto list = currentList(settings, shown);
    if (list.size() > static_cast<std::size_t>(slot)) return list[static_cast<std::size_t>(slot)];
    return std::nullopt;
}

suite::SuiteSettings slotWritten(const suite::SuiteSettings& settings, const MenuBarValues& shown, int slot,
                                 const std::optional<suite::MetricRef>& value) {
    auto list = currentList(settings, shown);
    const auto index = static_cast<std::size_t>(std::max(slot, 0));
    // An empty metric id marks a free slot while the list is edited; the app in it has no meaning.
    const suite::MetricRef placeholder(suite::SuiteApp::brenlix, "");
    while (list.size() <= index) list.push_back(placeholder);
    list[index] = value ? *value : placeholder;
    // Free slots are removed, so later values move up: clearing slot 0 of [A, B] leaves [B], and
    // writing C to slot 1 of an empty list leaves [C], which slot 0 then reads.
    list.erase(std::remove_if(list.begin(), list.end(), [](const suite::MetricRef& r) { return r.metric.empty(); }),
               list.end());
    suite::SuiteSettings out = settings;
    out.menuBarValues = list;
    return out;
}

std::optional<std::size_t> selectedIndex(const std::optional<suite::MetricRef>& value,
                                         const std::vector<MetricChoice>& choices) {
    if (!value) return std::nullopt;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].ref == *value) return i;
    return std::nullopt;
}

}  // namespace quorvel::ui::PickerRules
