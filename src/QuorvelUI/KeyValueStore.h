#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel::ui {

// The user's own preferences of this app (not the shared suite settings):
// the app adapts its user-defaults store to this.
class KeyValueStore {
public:
    using Value = std::variant<bool, double, std::string>;
    virtual ~KeyValueStore() = default;
    virtual std::optional<Value> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, Value value) = 0;

    std::optional<bool> boolean(std::string_view key) const;
    // A stored number; nothing for another kind or no entry.
    std::optional<double> number(std::string_view key) const;
};

// In memory only (tests, a member without a store).
class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<Value> value(std::string_view key) const override;
    void setValue(std::string_view key, Value value) override;

private:
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace quorvel::ui
