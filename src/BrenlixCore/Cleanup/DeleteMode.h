#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace brenlix {

enum class DeleteMode {
    trash,
    permanent,
};

inline constexpr std::array<DeleteMode, 2> allDeleteModes{DeleteMode::trash, DeleteMode::permanent};

std::string_view rawValue(DeleteMode mode);  // "trash", "permanent"
std::string_view title(DeleteMode mode);     // "Move to Trash", "Delete permanently"
std::optional<DeleteMode> deleteModeFromRaw(std::string_view raw);

}  // namespace brenlix
