#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvel {

// The exact text formats the program writes (snapshot, report, glance record,
// suite settings) are fixed, so they are produced here rather than by
// nlohmann's dump(): sorted keys, `"key" : value` when pretty, optional "\/".
struct JsonStyle {
    bool pretty = false;        // one member per line, two-space indent, `"key" : value`
    bool escapeSlashes = true;  // write "/" as "\/"
};

// A value that cannot be written: a non-finite number.
class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keys come out in ascending byte order (nlohmann::json keeps objects in a
// std::map). Strings that are not valid UTF-8 have each bad byte replaced by
// U+FFFD, so the output is always valid JSON. Throws JsonEncodeError.
std::string writeJson(const nlohmann::json& value, JsonStyle style = {});

// Appends `text` as a JSON string literal (quotes included).
void appendJsonString(std::string& out, std::string_view text, bool escapeSlashes);

// Shortest text that reads back as the same double (C locale). Throws
// JsonEncodeError for NaN and infinities.
std::string formatJsonDouble(double value);

}  // namespace quorvel
