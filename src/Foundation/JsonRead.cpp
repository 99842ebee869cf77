#include "Foundation/JsonRead.h"

namespace quorvel::jsonread {

nlohmann::json parse(std::string_view text) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // Not only parse_error: a number too large for a double ("1e400")
        // is an out_of_range error of the parser.
        throw DecodeError(std::string("not JSON: ") + error.what());
    }
}

const nlohmann::json& object(const nlohmann::json& value, std::string_view what) {
    if (!value.is_object()) throw DecodeError(std::string(what) + " is not an object");
    return value;
}

}  // namespace quorvel::jsonread
