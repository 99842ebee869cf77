/*
 * Turns a delete mode into its raw text or its title, and reads the raw text back by exact match;
 * other text gives no mode.
 */
#include "BrenlixCore/Cleanup/DeleteMode.h"

namespace brenlix {

std::string_view rawValue(DeleteMode mode) {
    return mode == DeleteMode::permanent ? "permanent" : "trash";
}

std::string_view title(DeleteMode mode) {
    return mode == DeleteMode::permanent ? "Delete permanently" : "Move to Trash";
}

std::optional<DeleteMode> deleteModeFromRaw(std::string_view raw) {
    if (raw == "trash") return DeleteMode::trash;
    if (raw == "permanent") return DeleteMode::permanent;
    return std::nullopt;
}

}  // namespace brenlix
