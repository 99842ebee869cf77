#pragma once

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace quorvel::jsonread {

// The one error every strict decoder throws; its text names what is wrong
// ("missing key: memoryTotal", "wrong type: pids").
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses `text` as one JSON value (no comments, no trailing text). Throws
// DecodeError with the parser's reason.
nlohmann::json parse(std::string_view text);

// The object itself, or DecodeError "not an object".
const nlohmann::json& object(const nlohmann::json& value, std::string_view what = "value");

// A required member of an object, converted to T: DecodeError when the key
// is missing or its value has the wrong type (a null counts as missing).
template <class T>
T required(const nlohmann::json& object, std::string_view key);

// An optional member: nothing when missing or null; DecodeError on a wrong type.
template <class T>
std::optional<T> optional(const nlohmann::json& object, std::string_view key);

namespace detail {

template <class T>
T convert(const nlohmann::json& value, std::string_view key) {
    const auto wrong = [&] { return DecodeError("wrong type: " + std::string(key)); };
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) throw wrong();
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) throw wrong();
            return static_cast<T>(v);
        }
        if (value.is_number_integer()) {
            const auto v = value.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (v < 0) throw wrong();
                if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    throw wrong();
            } else {
                if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    throw wrong();
            }
            return static_cast<T>(v);
        }
        throw wrong();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) throw wrong();
        return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) throw wrong();
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else {
        try {
            return value.get<T>();
        } catch (const nlohmann::json::exception&) {
            throw wrong();
        }
    }
}

}  // namespace detail

template <class T>
T required(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw DecodeError("missing key: " + std::string(key));
    return detail::convert<T>(*it, key);
}

template <class T>
std::optional<T> optional(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return detail::convert<T>(*it, key);
}

}  // namespace quorvel::jsonread
