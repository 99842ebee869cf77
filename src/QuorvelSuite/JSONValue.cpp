/*
 * Converts between JSONValue and the nlohmann tree, one recursive walk in each direction. Parsing
 * checks the nesting of the raw text, builds the tree, then hands it to the same conversion that
 * fromJson uses directly. One unusable element makes the whole conversion return nothing, so
 * callers never get a partial value.
 */
#include "QuorvelSuite/JSONValue.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Foundation/LockedJsonDocument.h"

namespace quorvel::suite {

namespace {

// [-2^63, 2^63): the doubles that convert to std::int64_t without overflow.
constexpr double int64Low = -9223372036854775808.0;
// Exclusive, because INT64_MAX has no exact double: it would round up to 2^63, which no longer
// fits.
constexpr double int64High = 9223372036854775808.0;

std::optional<JSONValue> convert(const nlohmann::json& value, std::size_t depth) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null:
            return JSONValue::null();
        case Type::boolean:
            return JSONValue::boolean(value.get<bool>());
        case Type::number_integer:
            return JSONValue::integer(value.get<std::int64_t>());
        case Type::number_unsigned: {
            auto unsignedValue = value.get<std::uint64_t>();
            if (unsignedValue <= static_cast<std::uint64_t>(INT64_MAX)) {
                return JSONValue::integer(static_cast<std::int64_t>(unsignedValue));
            }
            // Above INT64_MAX only a double is left, rounded to the nearest: 18446744073709551615
            // becomes 18446744073709551616.0.
            return JSONValue::number(static_cast<double>(unsignedValue));
        }
        case Type::number_float: {
            double number = value.get<double>();
            if (!std::isfinite(number)) return std::nullopt;
            // 1e3 becomes integer 1000, while 2.5 and 1e19 stay numbers. The range test must come
            // before the cast, which is undefined for a double that does not fit.
            if (number == std::trunc(number) && number >= int64Low && number < int64High) {
                return JSONValue::integer(static_cast<std::int64_t>(number));
            }
            return JSONValue::number(number);
        }
        case Type::string:
            return JSONValue::string(value.get<std::string>());
        case Type::array: {
            // The outermost container has depth 0, so 256 nested arrays pass and the 257th is
            // refused, even when empty. For fromJson this is the only depth check.
            if (depth >= JSONValue::maxDepth) return std::nullopt;
            JSONValue::Array elements;
            elements.reserve(value.size());
            for (const auto& element : value) {
                auto converted = convert(element, depth + 1);
                if (!converted) return std::nullopt;
                elements.push_back(std::move(*converted));
            }
            return JSONValue::array(std::move(elements));
        }
        case Type::object: {
            if (depth >= JSONValue::maxDepth) return std::nullopt;
            JSONValue::Object members;
            for (const auto& [key, member] : value.items()) {
                auto converted = convert(member, depth + 1);
                if (!converted) return std::nullopt;
                members.emplace(key, std::move(*converted));
            }
            return JSONValue::object(std::move(members));
        }
        default:
            return std::nullopt;  // binary, discarded
    }
}

}  // namespace

std::optional<double> JSONValue::numeric() const {
    // Integers beyond 2^53 in magnitude may be rounded here.
    if (const auto* integer = asInteger()) return static_cast<double>(*integer);
    if (const auto* number = asNumber()) return *number;
    return std::nullopt;
}

std::optional<JSONValue> JSONValue::parse(std::string_view text) {
    // Refused before parsing, so no deep structure is ever built.
    if (quorvel::jsonNestingDepth(text) > maxDepth) return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return convert(parsed, 0);
}

std::optional<JSONValue> JSONValue::fromJson(const nlohmann::json& value) {
    return convert(value, 0);
}

nlohmann::json JSONValue::toJson() const {
    switch (kind()) {
        case Kind::boolean:
            return *asBoolean();
        case Kind::integer:
            return *asInteger();
        case Kind::number:
            return *asNumber();
        case Kind::string:
            return *asString();
        case Kind::array: {
            // Created explicitly as an array, since a default json is null and an empty list would
            // be written as null. The object case below does the same.
            nlohmann::json elements = nlohmann::json::array();
            for (const JSONValue& element : *asArray()) elements.push_back(element.toJson());
            return elements;
        }
        case Kind::object: {
            nlohmann::json members = nlohmann::json::object();
            for (const auto& [key, member] : *asObject()) members[key] = member.toJson();
            return members;
        }
        case Kind::null:
            break;
    }
    return nullptr;
}

}  // namespace quorvel::suite
