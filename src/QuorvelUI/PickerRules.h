#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuorvelSuite/SuiteSettings.h"
#include "QuorvelSuite/SuiteStateMachine.h"
#include "QuorvelUI/SuiteFormat.h"

namespace quorvel::ui {

// The choices of the popover's two menu-bar-value pickers.
struct MetricChoice {
    suite::MetricRef ref;
    std::string title;  // "Brenlix: CPU"
    friend bool operator==(const MetricChoice&, const MetricChoice&) = default;
};

namespace PickerRules {

// Every metric of every running row, in row and record order.
std::vector<MetricChoice> choices(const std::vector<suite::SuiteRow>& rows);

// What slot 0 or 1 holds: the stored choice when there is one (also an empty
// one), else what the shared item shows now.
std::optional<suite::MetricRef> slotValue(const suite::SuiteSettings& settings, const MenuBarValues& shown, int slot);

// The settings after picking `value` (nothing: "None") in `slot`. The result
// always holds a list, possibly empty.
suite::SuiteSettings slotWritten(const suite::SuiteSettings& settings, const MenuBarValues& shown, int slot,
                                 const std::optional<suite::MetricRef>& value);

// The index in `choices` a picker selects; nothing shows "None", also for a
// stored value that is not among the choices.
std::optional<std::size_t> selectedIndex(const std::optional<suite::MetricRef>& value,
                                         const std::vector<MetricChoice>& choices);

}  // namespace PickerRules
}  // namespace quorvel::ui
