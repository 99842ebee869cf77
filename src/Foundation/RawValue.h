#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quorvel {

// One raw-text scheme for every enumeration that travels as text (files,
// peers, identifiers). An enumeration opts in by specialising RawValues with
// a table of every case in declaration order:
//
//   template <> struct quorvel::RawValues<DeleteMode> {
//       static constexpr std::array<std::pair<DeleteMode, std::string_view>, 2> table{{
//           {DeleteMode::trash, "trash"}, {DeleteMode::permanent, "permanent"}}};
//   };
//
// and then has rawValue(), fromRawValue<E>() (exact match only) and allCases<E>().
template <class E>
struct RawValues;

template <class E>
concept HasRawValues = requires {
    RawValues<E>::table;
};

template <HasRawValues E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [item, text] : RawValues<E>::table)
        if (item == value) return text;
    return {};
}

template <HasRawValues E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& [item, raw] : RawValues<E>::table)
        if (raw == text) return item;
    return std::nullopt;
}

namespace detail {
template <HasRawValues E, std::size_t... I>
constexpr auto casesOf(std::index_sequence<I...>) {
    return std::array<E, sizeof...(I)>{RawValues<E>::table[I].first...};
}
template <HasRawValues E>
inline constexpr auto allCasesArray = casesOf<E>(std::make_index_sequence<RawValues<E>::table.size()>{});
}  // namespace detail

template <HasRawValues E>
constexpr std::span<const E> allCases() {
    return detail::allCasesArray<E>;
}

}  // namespace quorvel
