/*
 * Turns glance records into compact JSON and back, with one set of rules for both directions.
 * Encoding checks the record first and throws the reason of the first broken rule. Decoding checks
 * size, syntax, contract and member types in a fixed order, builds the record, then runs the same
 * rule check, and returns the reason as a result instead of throwing. Reasons are fixed texts, so
 * the order of the checks decides which one is reported when several rules are broken.
 */
#include "QuorvelSuite/GlanceCodec.h"

#include <cmath>
#include <limits>

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWriter.h"
#include "Foundation/Utf8.h"

namespace quorvel::suite {
namespace {

using nlohmann::json;

const std::string sizeReason = "size: at most 2,048 bytes";
constexpr std::size_t idMaxScalars = 24;
// Slack, in hundredths, for decimals a double cannot hold exactly: 0.29 * 100 gives
// 28.999999999999996, which still has to count as 29.
constexpr double decimalsTolerance = 0.000001;

// One step through UTF-8: the scalar at `i`, or nothing for a byte that does
// not start a well-formed sequence (then `length` is 1).
std::optional<char32_t> nextScalar(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    length = 1;
    if (c < 0x80) return c;
    std::size_t count;
    // Bounds of the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise
    // admit overlong forms, ED the surrogates, and F4 values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    char32_t scalar;
    if (c >= 0xC2 && c <= 0xDF) {
        count = 2;
        scalar = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        count = 3;
        scalar = c & 0x0F;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        count = 4;
        scalar = c & 0x07;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text. This test comes before the loop so that no byte
    // past the view is read, and `length` stays 1 until the whole sequence has proved good.
    if (i + count > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < count; ++k) {
        const unsigned char next = byte(i + k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (next < lo || next > hi) return std::nullopt;
        // Each further byte adds six bits: E2 80 AE goes from 0x02 to 0x80 to 0x202E.
        scalar = (scalar << 6) | (next & 0x3F);
    }
    length = count;
    return scalar;
}

// Takes in DEL and the range 0x80-0x9F as well as the codes below the space, so tabs and line
// breaks count too.
bool isControl(char32_t scalar) {
    return scalar <= 0x1F || (scalar >= 0x7F && scalar <= 0x9F);
}

// Length comes first, so an empty id is reported for its length. The charset test can go byte by
// byte because the allowed characters are all ASCII; the bytes of any other character fail it.
std::optional<std::string> idProblem(std::string_view id) {
    const std::size_t count = utf8ScalarCount(id);
    if (count < 1 || count > idMaxScalars) return "metric id length";
    for (unsigned char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!allowed) return "metric id charset";
    }
    return std::nullopt;
}

// Whole number that fits a signed 64-bit integer, checked on the double
// before any conversion.
std::optional<std::int64_t> toInt64(double value) {
    // 2^63 is exact as a double but one too large for the integer, hence `>=` at the top; -2^63
    // itself fits. Converting a value outside this range would be undefined behaviour.
    constexpr double bound = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(value) || value < -bound || value >= bound) return std::nullopt;
    // The cast drops any fraction, so the caller must have tested for a whole number, as decode
    // does for the ttl.
    return static_cast<std::int64_t>(value);
}

// The pointer refers into `object` and is valid only as long as that is. A key holding null gives
// a pointer to a null value, not nullptr; the strict readers refuse both.
const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The member `key` as a T, through the strict reader; nothing when it is
// missing, null or of another type. Every rule has its own fixed reason
// text, so the reader's own errors are not passed on.
template <class T>
std::optional<T> field(const json& object, std::string_view key) {
    try {
        return jsonread::optional<T>(object, key);
    } catch (const jsonread::DecodeError&) {
        return std::nullopt;
    }
}

// Halves away from zero. From 2^53 hundredths on, every double is a whole
// number of hundredths already, and dividing by 100 again would only move
// the value to a neighbouring double (1e21 would come back as
// 999999999999999868928), so such values are written as they are.
double roundedToHundredths(double value) {
    const double hundredths = value * 100;
    if (std::fabs(hundredths) >= 9007199254740992.0) return value;
    return std::round(hundredths) / 100;
}

}  // namespace

// Built on the first call and unchanged afterwards; C++ makes that first initialisation safe when
// several threads arrive at once.
const std::unordered_set<char32_t>& GlanceCodec::bidiFormatting() {
    static const std::unordered_set<char32_t> scalars{0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                                      0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    return scalars;
}

// The count is checked before the characters, so an overlong label full of slashes is reported for
// its length. `field` only supplies the name at the start of the reason, as in "label: 1-16
// scalars".
std::optional<std::string> GlanceCodec::textProblem(std::string_view text, std::string_view field,
                                                    std::size_t minScalars, std::size_t maxScalars) {
    const std::size_t count = utf8ScalarCount(text);
    if (count < minScalars || count > maxScalars) {
        return std::string(field) + ": " + std::to_string(minScalars) + "-" + std::to_string(maxScalars) + " scalars";
    }
    const auto& bidi = bidiFormatting();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const std::optional<char32_t> scalar = nextScalar(text, i, length);
        i += length;
        if (scalar && (*scalar == U'/' || *scalar == U'\\')) return std::string(field) + ": no / or \\";
        // A malformed byte has no scalar and has to leave here, because the next line dereferences
        // it.
        if (!scalar || isControl(*scalar)) return std::string(field) + ": no control characters";
        if (bidi.contains(*scalar)) return std::string(field) + ": no bidi formatting";
    }
    return std::nullopt;
}

std::optional<std::string> GlanceCodec::problem(const GlanceMetric& metric) {
    if (auto problem = idProblem(metric.id)) return problem;
    if (auto problem = textProblem(metric.label, "label", 1, 16)) return problem;
    if (auto problem = textProblem(metric.unit, "unit", 0, 6)) return problem;
    // A state word has no number to check and skips this block.
    if (const auto value = metric.value.asNumber()) {
        if (!std::isfinite(*value)) return "value: finite number";
        // 1.25 gives 125 and passes; 1.255 gives about 125.5, half a unit from a whole number, and
        // is refused.
        const double x = *value * 100;
        // Also refuses values so large that x overflowed (the difference is NaN).
        if (!(std::fabs(x - std::round(x)) < decimalsTolerance)) return "value: at most 2 decimals";
    }
    return std::nullopt;
}

std::optional<std::string> GlanceCodec::problem(const GlanceRecord& record) {
    if (record.contract < 1) return "contract: integer >= 1";
    if (record.ttl < GlanceRecord::ttlMin || record.ttl > GlanceRecord::ttlMax) return "ttl: 3-60";
    if (!std::isfinite(record.at)) return "at: required number";
    if (record.metrics.size() > GlanceRecord::maxMetrics) return "metrics: 0-4";
    for (std::size_t i = 0; i < record.metrics.size(); ++i) {
        // The class name is required: inside its own initialiser the new variable `problem`
        // already hides the function.
        if (auto problem = GlanceCodec::problem(record.metrics[i])) return problem;
        // Looks back at the earlier metrics only, which covers each pair once. The count was
        // limited above, so the nested loop stays short.
        for (std::size_t k = 0; k < i; ++k) {
            if (record.metrics[k].id == record.metrics[i].id) return "metric ids unique";
        }
    }
    return std::nullopt;
}

std::string GlanceCodec::encode(const GlanceRecord& record) {
    if (auto reason = problem(record)) throw GlanceValidationError(*reason);

    json metrics = json::array();
    for (const GlanceMetric& metric : record.metrics) {
        json value;
        if (const auto number = metric.value.asNumber()) {
            // Validation has already refused real third decimals, so this only removes noise:
            // 0.30000000000000004 is written as 0.3.
            value = roundedToHundredths(*number);
        } else {
            // A metric value holds either a number or a state word, so once asNumber() gave
            // nothing, asState() can be dereferenced.
            value = std::string(rawValue(*metric.value.asState()));
        }
        metrics.push_back(json{{"id", metric.id},
                               {"label", metric.label},
                               {"level", std::string(rawValue(metric.level))},
                               {"unit", metric.unit},
                               {"value", std::move(value)}});
    }
    // nlohmann::json keeps object members sorted by key, so the order of this list carries no
    // meaning.
    const json object{{"app", std::string(rawValue(record.app))},
                      {"at", record.at},
                      {"contract", record.contract},
                      {"hosting", record.hosting},
                      {"level", std::string(rawValue(record.level))},
                      {"metrics", std::move(metrics)},
                      {"state", std::string(rawValue(record.state))},
                      {"ttl", record.ttl}};

    std::string bytes;
    try {
        bytes = writeJson(object, JsonStyle{.pretty = false, .escapeSlashes = false});
    } catch (const JsonEncodeError&) {
        // The rules admit only finite numbers; kept as a value, never a crash.
        throw GlanceValidationError("value: finite number");
    }
    // Measured on the finished bytes, since escapes and number digits add to the length. decode
    // applies the same limit, so it does not refuse for size what was written here.
    if (bytes.size() > GlanceRecord::maxBytes) throw GlanceValidationError(sizeReason);
    return bytes;
}

// Goes by the value and not the spelling, so 2.0 reads as 2. Below 1e15 a double holds every whole
// number exactly, which keeps the cast free of loss.
std::optional<std::int64_t> GlanceCodec::integer(const json* value) {
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double number = value->get<double>();
    if (!std::isfinite(number) || std::round(number) != number || !(std::fabs(number) < 1e15)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

std::optional<bool> GlanceCodec::boolean(const json* value) {
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<double> GlanceCodec::number(const json* value) {
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double number = value->get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// A missing or mistyped member gets the same reason text as a broken rule for it: a label that is
// a number is reported as "label: 1-16 scalars".
std::variant<GlanceMetric, GlanceValidationError> GlanceCodec::decodeMetric(const json& value) {
    if (!value.is_object()) return GlanceValidationError("metric: an object");
    const auto id = field<std::string>(value, "id");
    if (!id) return GlanceValidationError("metric id length");
    const auto label = field<std::string>(value, "label");
    if (!label) return GlanceValidationError("label: 1-16 scalars");
    const auto unit = field<std::string>(value, "unit");
    if (!unit) return GlanceValidationError("unit: 0-6 scalars");
    const auto levelText = field<std::string>(value, "level");
    const auto level = levelText ? fromRawValue<GlanceLevel>(*levelText) : std::nullopt;
    if (!level) return GlanceValidationError("level");

    const json* rawMetricValue = member(value, "value");
    std::optional<MetricValue> metricValue;
    // Any string is judged as a state word and never falls through to the number branch, so a
    // quoted "12" is refused.
    if (const auto word = field<std::string>(value, "value")) {
        const auto state = fromRawValue<StateWord>(*word);
        if (!state) return GlanceValidationError("value: closed state-word list");
        metricValue = MetricValue::state(*state);
    } else if (const auto numberValue = number(rawMetricValue)) {
        metricValue = MetricValue::number(*numberValue);
    } else {
        return GlanceValidationError("value: finite number");
    }
    return GlanceMetric(*id, *label, *metricValue, *unit, *level);
}

GlanceReadResult GlanceCodec::decode(std::string_view bytes, std::string_view fileName) {
    using Result = GlanceReadResult;
    // Checked before parsing, so the parser gets no input above the limit.
    if (bytes.size() > GlanceRecord::maxBytes) return Result::invalid(sizeReason);

    json root;
    try {
        root = jsonread::parse(bytes);
    } catch (const jsonread::DecodeError&) {
        return Result::invalid("JSON");
    }
    // A bare value such as 5 is reported as "JSON" although it parses; an array gets the more
    // exact reason on the next line.
    if (!(root.is_object() || root.is_array())) return Result::invalid("JSON");
    if (!root.is_object()) return Result::invalid("an object");

    const auto contract = integer(member(root, "contract"));
    if (!contract || *contract < 1) return Result::invalid("contract: integer >= 1");
    // Must come before the other members are looked at: a record of another contract is skipped
    // even if its state or metrics would be invalid under these rules.
    if (*contract != GlanceRecord::currentContract) return Result::skipped(*contract);

    const auto appText = field<std::string>(root, "app");
    const auto app = appText ? fromRawValue<SuiteApp>(*appText) : std::nullopt;
    if (!app) return Result::invalid("app: catalog id");
    // The app named in the content must own the file it was read from, so a record copied under
    // another app's file name is refused.
    if (glanceFileName(*app) != fileName) return Result::invalid("app equals file name");

    const auto hosting = boolean(member(root, "hosting"));
    if (!hosting) return Result::invalid("hosting: boolean");

    const auto stateText = field<std::string>(root, "state");
    const auto state = stateText ? fromRawValue<GlanceState>(*stateText) : std::nullopt;
    if (!state) return Result::invalid("state");

    const auto at = number(member(root, "at"));
    if (!at) return Result::invalid("at: required number");

    const auto ttlNumber = number(member(root, "ttl"));
    if (!ttlNumber) return Result::invalid("ttl: 3-60");
    // Only wholeness is tested here: 10.5 ends as "ttl: integer", while a whole number out of
    // range goes on to the checks after the metrics.
    if (std::trunc(*ttlNumber) != *ttlNumber) return Result::invalid("ttl: integer");

    const auto levelText = field<std::string>(root, "level");
    const auto level = levelText ? fromRawValue<GlanceLevel>(*levelText) : std::nullopt;
    if (!level) return Result::invalid("level");

    const json* metricsValue = member(root, "metrics");
    if (metricsValue == nullptr || !metricsValue->is_array()) return Result::invalid("metrics: 0-4");
    if (metricsValue->size() > GlanceRecord::maxMetrics) return Result::invalid("metrics: 0-4");

    std::vector<GlanceMetric> metrics;
    for (const json& element : *metricsValue) {
        auto decoded = decodeMetric(element);
        if (auto* error = std::get_if<GlanceValidationError>(&decoded)) return Result::invalid(error->reason);
        metrics.push_back(std::move(std::get<GlanceMetric>(decoded)));
    }

    // A whole number can still be too large for the integer, such as 1e30; it gets the same reason
    // as any other ttl out of range.
    const auto ttl = toInt64(*ttlNumber);
    if (!ttl) return Result::invalid("ttl: 3-60");

    GlanceRecord record(*app, *hosting, *state, *at, *ttl, *level, std::move(metrics), GlanceRecord::currentContract);
    // Applies what the type checks left open: ttl range, text rules, decimals and unique ids.
    // `record` is moved from only after this has passed.
    if (auto reason = problem(record)) return Result::invalid(*reason);
    return Result::valid(std::move(record));
}

}  // namespace quorvel::suite
