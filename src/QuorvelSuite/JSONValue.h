#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvel::suite {

// One JSON value, kept as read so that keys the suite settings do not know
// are written back unchanged. An integer and a number are different values
// (integer 1 is not number 1.0).
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue>;

    // In the order the cases are tried when reading ("bool" is a C++
    // keyword, hence boolean).
    enum class Kind { boolean, integer, number, string, array, object, null };

    // Deeper nesting than this counts as malformed. Foreign values nested a
    // few hundred levels survive; the value is taken apart, compared and
    // written recursively, so the bound keeps that far from any thread's
    // stack limit (checked on the text before parsing).
    static constexpr std::size_t maxDepth = 256;

    JSONValue() : value_(nullptr) {}
    static JSONValue boolean(bool value) { return JSONValue(Payload(std::in_place_index<0>, value)); }
    static JSONValue integer(std::int64_t value) { return JSONValue(Payload(std::in_place_index<1>, value)); }
    static JSONValue number(double value) { return JSONValue(Payload(std::in_place_index<2>, value)); }
    static JSONValue string(std::string value) { return JSONValue(Payload(std::in_place_index<3>, std::move(value))); }
    static JSONValue array(Array value) { return JSONValue(Payload(std::in_place_index<4>, std::move(value))); }
    static JSONValue object(Object value) { return JSONValue(Payload(std::in_place_index<5>, std::move(value))); }
    static JSONValue null() { return JSONValue(); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const bool* asBoolean() const { return std::get_if<0>(&value_); }
    const std::int64_t* asInteger() const { return std::get_if<1>(&value_); }
    const double* asNumber() const { return std::get_if<2>(&value_); }
    const std::string* asString() const { return std::get_if<3>(&value_); }
    const Array* asArray() const { return std::get_if<4>(&value_); }
    const Object* asObject() const { return std::get_if<5>(&value_); }
    bool isNull() const { return kind() == Kind::null; }
    // An integer or a number, as a double.
    std::optional<double> numeric() const;

    // Reads one JSON text. Nothing when it is not JSON, nests deeper than
    // maxDepth or holds a number that is not finite. A number with an
    // integral value that fits 64 bits reads as an integer, also when written
    // as 1.0 or 1e3, so that every value reads back as itself after writing.
    static std::optional<JSONValue> parse(std::string_view text);
    // From a parsed value; nothing for a value JSON cannot carry.
    static std::optional<JSONValue> fromJson(const nlohmann::json& value);
    // The value for quorvel::writeJson.
    nlohmann::json toJson() const;

    friend bool operator==(const JSONValue&, const JSONValue&) = default;

private:
    using Payload = std::variant<bool, std::int64_t, double, std::string, Array, Object, std::nullptr_t>;
    explicit JSONValue(Payload value) : value_(std::move(value)) {}
    Payload value_;
};

}  // namespace quorvel::suite
