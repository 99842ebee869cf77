/*
 * Adds typed reads on top of the virtual value() and implements the in-memory store with a map.
 */
#include "QuorvelUI/KeyValueStore.h"

namespace quorvel::ui {

std::optional<bool> KeyValueStore::boolean(std::string_view key) const {
    auto stored = value(key);
    if (!stored) return std::nullopt;
    // Kinds are not converted: a stored 1.0 gives nothing here, just like a missing key.
    if (const bool* b = std::get_if<bool>(&*stored)) return *b;
    return std::nullopt;
}

std::optional<double> KeyValueStore::number(std::string_view key) const {
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (const double* d = std::get_if<double>(&*stored)) return *d;
    return std::nullopt;
}

std::optional<KeyValueStore::Value> MemoryKeyValueStore::value(std::string_view key) const {
    // The map's transparent comparator lets find() take the view without building a string.
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryKeyValueStore::setValue(std::string_view key, Value value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

}  // namespace quorvel::ui
