#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>

#include <nlohmann/json.hpp>

#include "QuorvelSuite/GlanceReadResult.h"
#include "QuorvelSuite/GlanceRecord.h"

namespace quorvel::suite {

// A broken rule of the glance format; what() is the reason text.
class GlanceValidationError : public std::exception {
public:
    explicit GlanceValidationError(std::string reason) : reason(std::move(reason)) {}
    const char* what() const noexcept override { return reason.c_str(); }
    friend bool operator==(const GlanceValidationError& a, const GlanceValidationError& b) {
        return a.reason == b.reason;
    }
    std::string reason;
};

// Validation, encoder and decoder of glance files. Pure; any thread.
struct GlanceCodec {
    GlanceCodec() = delete;

    // U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069.
    static const std::unordered_set<char32_t>& bidiFormatting();

    // First rule broken, as its fixed reason text, or nothing.
    static std::optional<std::string> problem(const GlanceRecord& record);
    static std::optional<std::string> problem(const GlanceMetric& metric);

    // Label and unit rules: scalar count within [minScalars, maxScalars], no
    // "/" or "\", no control character, no bidi formatting control. A byte
    // that is not part of well-formed UTF-8 counts as one scalar and is
    // refused as a control character.
    static std::optional<std::string> textProblem(std::string_view text, std::string_view field, std::size_t minScalars,
                                                  std::size_t maxScalars);

    // Validates, then writes the file content: compact, keys sorted, "/" not
    // escaped, number values rounded to two decimals. Throws
    // GlanceValidationError (also for more than 2,048 bytes).
    static std::string encode(const GlanceRecord& record);

    // Judges one file's content; never throws.
    static GlanceReadResult decode(std::string_view bytes, std::string_view fileName);

    // Strict readers (nullptr: key absent). Booleans never read as numbers.
    static std::optional<std::int64_t> integer(const nlohmann::json* value);  // whole, |x| < 1e15
    static std::optional<bool> boolean(const nlohmann::json* value);
    static std::optional<double> number(const nlohmann::json* value);  // finite

    // Type checks of one metric object (its rules are checked with the record).
    static std::variant<GlanceMetric, GlanceValidationError> decodeMetric(const nlohmann::json& value);
};

}  // namespace quorvel::suite
