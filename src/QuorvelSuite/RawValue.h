#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quorvel::suite {

// The suite's enumerations travel as fixed id strings. Each enumeration
// specialises these two and overloads rawValue(E) next to its declaration.
//   fromRawValue<SuiteApp>("brenlix") -> SuiteApp::brenlix (exact match only)
//   allCases<SuiteApp>()              -> every case in declaration order
template <class E>
std::optional<E> fromRawValue(std::string_view text);

template <class E>
std::span<const E> allCases();

}  // namespace quorvel::suite
