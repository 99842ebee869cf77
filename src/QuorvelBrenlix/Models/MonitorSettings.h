#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/RawValue.h"

namespace brenlix::app {

// What the menu bar label shows beside its symbol.
enum class MenuBarDisplay { iconOnly, bar, barAndPercent };
// Background style and idle opacity of the floating monitor.
enum class FloatingLook { glass, solid, subtle, faint };
// Colour scheme of the expanded floating table.
enum class FloatingTheme { system, light, dark };
// Whether dock badges are drawn and which metric they show.
enum class DockBadgeMode { off, memory, cpu };

}  // namespace brenlix::app

// Raw values are the case names (stored in the user defaults); use
// quorvel::rawValue, quorvel::fromRawValue<E> and quorvel::allCases<E>.
template <>
struct quorvel::RawValues<brenlix::app::MenuBarDisplay> {
    using E = brenlix::app::MenuBarDisplay;
    static constexpr std::array<std::pair<E, std::string_view>, 3> table{
        {{E::iconOnly, "iconOnly"}, {E::bar, "bar"}, {E::barAndPercent, "barAndPercent"}}};
};
template <>
struct quorvel::RawValues<brenlix::app::FloatingLook> {
    using E = brenlix::app::FloatingLook;
    static constexpr std::array<std::pair<E, std::string_view>, 4> table{
        {{E::glass, "glass"}, {E::solid, "solid"}, {E::subtle, "subtle"}, {E::faint, "faint"}}};
};
template <>
struct quorvel::RawValues<brenlix::app::FloatingTheme> {
    using E = brenlix::app::FloatingTheme;
    static constexpr std::array<std::pair<E, std::string_view>, 3> table{
        {{E::system, "system"}, {E::light, "light"}, {E::dark, "dark"}}};
};
template <>
struct quorvel::RawValues<brenlix::app::DockBadgeMode> {
    using E = brenlix::app::DockBadgeMode;
    static constexpr std::array<std::pair<E, std::string_view>, 3> table{
        {{E::off, "off"}, {E::memory, "memory"}, {E::cpu, "cpu"}}};
};
