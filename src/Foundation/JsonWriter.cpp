/*
 * Turns an nlohmann JSON value into text by one recursive walk that appends to a single string.
 * write() chooses by value type: numbers go through appendNumber, strings and object keys through
 * appendJsonString, and containers call write() again for their elements. The two formatting
 * helpers are public too, so other code can produce matching numbers and strings. When something
 * cannot be encoded, an exception leaves writeJson and its partial text is dropped.
 */
#include "Foundation/JsonWriter.h"

#include <charconv>
#include <cmath>

#include "Foundation/Utf8.h"

namespace quorvel {
namespace {

// Unsigned is tested first because is_number_integer() is also true for unsigned values:
// 18446744073709551615 read as int64_t would come out as -1.
void appendNumber(std::string& out, const nlohmann::json& value) {
    char buffer[64];
    std::to_chars_result result{};
    if (value.is_number_unsigned()) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::int64_t>());
    } else {
        out += formatJsonDouble(value.get<double>());
        return;
    }
    out.append(buffer, result.ptr);
}

void indent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// `depth` is the level of the value itself: elements are indented at depth + 1, the closing
// bracket at depth. It affects pretty output alone and sets no limit on the recursion.
void write(std::string& out, const nlohmann::json& value, const JsonStyle& style, int depth) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
        // A discarded value is what nlohmann's parser answers for bad text when exceptions are
        // off; it is written as null, not reported.
        case nlohmann::json::value_t::discarded:
            out += "null";
            return;
        case nlohmann::json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            appendNumber(out, value);
            return;
        case nlohmann::json::value_t::string:
            appendJsonString(out, value.get_ref<const std::string&>(), style.escapeSlashes);
            return;
        case nlohmann::json::value_t::binary:
            throw JsonEncodeError("binary values have no JSON text");
        case nlohmann::json::value_t::array: {
            // An empty container stays "[]" even in pretty style, with no line break inside.
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                if (style.pretty) {
                    out += '\n';
                    indent(out, depth + 1);
                }
                write(out, element, style, depth + 1);
            }
            if (style.pretty) {
                out += '\n';
                indent(out, depth);
            }
            out += ']';
            return;
        }
        case nlohmann::json::value_t::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& [key, element] : value.items()) {
                if (!first) out += ',';
                first = false;
                if (style.pretty) {
                    out += '\n';
                    indent(out, depth + 1);
                }
                appendJsonString(out, key, style.escapeSlashes);
                out += style.pretty ? " : " : ":";
                write(out, element, style, depth + 1);
            }
            if (style.pretty) {
                out += '\n';
                indent(out, depth);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace

std::string formatJsonDouble(double value) {
    // to_chars would write "inf" or "nan" here, which JSON has no form for.
    if (!std::isfinite(value)) throw JsonEncodeError("a number is not finite");
    if (value == 0) return "0";  // also folds -0
    char buffer[64];
    // Without a format argument to_chars picks the shortest text that reads back exactly: 0.1
    // gives "0.1", and 2.0 gives "2", which a JSON parser then reads as an integer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void appendJsonString(std::string& out, std::string_view text, bool escapeSlashes) {
    static constexpr char hex[] = "0123456789abcdef";
    // Repair comes before escaping, so the loop can go byte by byte: the bytes of a multi-byte
    // character are 0x80 or above, match no case and are copied as they are.
    const std::string valid = repairUtf8(text);
    out += '"';
    // The bytes must be unsigned: as a signed char, 0xC3 would be negative, pass the `c < 0x20`
    // test and be escaped as a control character.
    for (unsigned char c : valid) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '/':
                if (escapeSlashes)
                    out += "\\/";
                else
                    out += '/';
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

std::string writeJson(const nlohmann::json& value, JsonStyle style) {
    std::string out;
    write(out, value, style, 0);
    return out;
}

}  // namespace quorvel
