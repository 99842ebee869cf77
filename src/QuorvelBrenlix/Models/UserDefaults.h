#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace brenlix::app {

// One user-defaults domain: JSON values by key. Implementations are
// thread-safe. Writes report no errors to callers; a store that cannot write
// logs why.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // The stored value, or nothing when the key is missing.
    virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, nlohmann::json value) = 0;
    virtual void removeValue(const std::string& key) = 0;

    // A string value; nothing when missing or of another type.
    std::optional<std::string> string(const std::string& key) const {
        auto v = value(key);
        if (!v || !v->is_string()) return std::nullopt;
        return v->get<std::string>();
    }
    // A Boolean value; false when missing or of another type.
    bool boolean(const std::string& key) const {
        auto v = value(key);
        return v && v->is_boolean() && v->get<bool>();
    }
};

}  // namespace brenlix::app
