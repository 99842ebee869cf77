/*
 * Renders the result of a cleanup run as Markdown for reading and as JSON that can be read back.
 * For Markdown, outside text first goes through visible and is then escaped by inlineText,
 * leadingText or codeSpan, depending on where it lands in the page. For JSON, jsonValue and
 * fromJson must agree on key names and value types, and json only formats what jsonValue builds.
 * The member helpers turn missing or mistyped fields into std::invalid_argument, so a malformed
 * report yields no partial result.
 */
#include "BrenlixCore/Cleanup/CleanupReport.h"

#include <stdexcept>

#include "BrenlixCore/Util/ByteFormat.h"
#include "Foundation/JsonWriter.h"
#include "Foundation/Utf8.h"

namespace brenlix {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view dash = " \xE2\x80\x94 ";       // " — "

// Valid UTF-8 with every character that would break a line or the page's
// structure (C0 and C1 controls, DEL, line and paragraph separators) shown
// as U+FFFD.
std::string visible(std::string_view raw) {
    // Repair comes first, because the byte tests below rely on well-formed sequences.
    const std::string text = quorvel::repairUtf8(raw);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out.append(replacement);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // In valid UTF-8 the byte after C2 is 80 to BF, so testing the upper bound is enough.
            // C2 A0, the no-break space, is kept.
            out.append(replacement);  // C1 control
            // Skips the second byte, which would otherwise be copied alone and make the output
            // malformed.
            ++i;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out.append(replacement);  // U+2028, U+2029
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Inline text: markup characters are backslash-escaped so a name cannot open
// emphasis, code, links or HTML, nor spell an entity ("&amp;" reads as written).
std::string inlineText(std::string_view raw) {
    const std::string text = visible(raw);
    std::string out;
    out.reserve(text.size());
    // Working byte by byte is enough: the escaped characters are ASCII, and ASCII bytes never
    // occur inside a multi-byte UTF-8 sequence.
    for (char c : text) {
        switch (c) {
            case '\\':
            case '`':
            case '*':
            case '_':
            case '[':
            case ']':
            case '<':
            case '>':
            case '&':
                // Only the backslash is added here; the character itself follows after the switch,
                // so "a_b" becomes "a\_b".
                out.push_back('\\');
                break;
            default:
                break;
        }
        out.push_back(c);
    }
    return out;
}

// Text that starts a list item's content: also neutralises block markup at
// its start (headings, quotes, nested list markers, fences, code indents).
std::string leadingText(std::string_view raw) {
    std::string text = inlineText(raw);
    if (text.empty()) return text;
    // A leading '*', '_', '>' or backtick already has its backslash from inlineText, so the list
    // below covers only characters that matter at the start of a block.
    const char first = text.front();
    if (first == '#' || first == '+' || first == '-' || first == '=' || first == '~' || first == '|') {
        text.insert(text.begin(), '\\');
    } else if (first == ' ') {
        // Markdown has no backslash escape for a space, so an entity is used. It is inserted after
        // inlineText has run, which keeps its '&' from being escaped.
        text.replace(0, 1, "&#32;");
    } else if (first >= '0' && first <= '9') {
        // A number followed by '.' or ')' would start an ordered list. For "2024. Photos" i stops
        // at 4 and the result is "2024\. Photos"; "7zip" stays as it is.
        std::size_t i = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i < text.size() && (text[i] == '.' || text[i] == ')'))
            text.insert(text.begin() + static_cast<long>(i), '\\');
    }
    return text;
}

// A code span that holds the path whatever backticks it contains.
std::string codeSpan(std::string_view raw) {
    // Backslashes do not escape anything inside a code span, so the text skips inlineText and the
    // fence length does the work instead.
    const std::string text = visible(raw);
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // One backtick more than the longest run inside: for "a``b" longest is 2, so the fence has
    // three and the inner run cannot close the span.
    const std::string fence(longest + 1, '`');
    // A backtick at an edge would merge with the fence, and a renderer strips one space from each
    // side when both edges are spaces. The added pair of spaces takes that loss instead of the
    // path.
    const bool pad =
        !text.empty() && (text.front() == '`' || text.back() == '`' || (text.front() == ' ' && text.back() == ' '));
    return fence + (pad ? " " : "") + text + (pad ? " " : "") + fence;
}

std::string freedText(std::uint64_t before, std::uint64_t after) {
    // The smaller value is always subtracted from the larger, since the unsigned difference would
    // wrap. With 500 before and 200 after, the result is a minus sign and the text for 300.
    if (after >= before) return ByteFormat::string(after - before);
    return "\xE2\x88\x92" + ByteFormat::string(before - after);  // U+2212
}

template <typename T>
T member(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) throw std::invalid_argument(std::string("missing ") + key);
    try {
        // The library throws its own exception type when the value has another type; it is
        // translated so that callers see only std::invalid_argument.
        return object.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::invalid_argument(std::string("bad ") + key);
    }
}

// Byte counts: a non-negative integer only (get<> would wrap a negative one).
std::uint64_t countMember(const nlohmann::json& object, const char* key) {
    // The parser stores non-negative integers as unsigned, so parsed counts pass. A value built in
    // code from a signed int is refused even when positive, as is 1.0.
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_number_unsigned())
        throw std::invalid_argument(std::string("bad ") + key);
    return object.at(key).get<std::uint64_t>();
}

DeleteMode modeMember(const nlohmann::json& object, const char* key) {
    // A string that names no known mode is an error here, not a fallback to a default mode.
    if (std::optional<DeleteMode> mode = deleteModeFromRaw(member<std::string>(object, key))) return *mode;
    throw std::invalid_argument(std::string("bad ") + key);
}

quorvel::WallClock::time_point dateMember(const nlohmann::json& object, const char* key) {
    if (auto date = quorvel::parseIso8601(member<std::string>(object, key))) return *date;
    throw std::invalid_argument(std::string("bad ") + key);
}

// Returns a reference into the given object, which must outlive the loop that walks the array.
const nlohmann::json& arrayMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_array())
        throw std::invalid_argument(std::string("bad ") + key);
    return object.at(key);
}

}  // namespace

std::uint64_t CleanupReport::bytesDeleted() const {
    std::uint64_t sum = 0;
    // Counts items moved to the Trash as well as permanent deletions, so this can exceed the space
    // gained so far.
    for (const Deleted& d : deleted) sum += d.bytes;
    return sum;
}

std::uint64_t CleanupReport::bytesInTrash() const {
    std::uint64_t sum = 0;
    for (const Deleted& d : deleted)
        if (d.mode == DeleteMode::trash) sum += d.bytes;
    return sum;
}

std::int64_t CleanupReport::freedNow() const {
    // With 500 before and 200 after, the unsigned difference wraps to 2^64 - 300 and the cast
    // reads it as -300.
    return static_cast<std::int64_t>(freeAfter - freeBefore);  // two's complement difference
}

std::string CleanupReport::markdown() const {
    std::vector<std::string> lines;
    lines.emplace_back("# Quorvel Brenlix \xE2\x80\x94 Cleanup report");
    lines.emplace_back();
    lines.push_back("- Date: " + quorvel::formatIso8601(finishedAt));
    lines.push_back("- Mode: " + std::string(title(requestedMode)));
    lines.push_back("- Free space before: " + ByteFormat::string(freeBefore));
    lines.push_back("- Free space after: " + ByteFormat::string(freeAfter));
    lines.push_back("- Freed now: " + freedText(freeBefore, freeAfter));
    // The line is left out when nothing with a size went to the Trash, so the note about emptying
    // it appears only when it applies.
    if (const std::uint64_t inTrash = bytesInTrash(); inTrash != 0)
        lines.push_back("- In Trash: " + ByteFormat::string(inTrash) + ". " + std::string(trashNote));
    if (cancelled) lines.emplace_back("- Cancelled before all items ran.");
    if (refusal) lines.push_back("- Refused, nothing was touched: " + inlineText(*refusal));
    lines.emplace_back();
    lines.push_back("## Deleted (" + std::to_string(deleted.size()) + ")");
    lines.emplace_back();
    if (deleted.empty()) lines.emplace_back("_Nothing._");
    for (const Deleted& d : deleted) {
        std::string line = "- " + leadingText(d.title);
        line.append(dash).append(ByteFormat::string(d.bytes)).append(dash).append(title(d.mode));
        if (d.downgraded) line.append(" (personal data is never deleted permanently)");
        // Two spaces before the newline make a hard line break, and the two-space indent keeps the
        // path inside the same list item.
        line.append("  \n  ").append(codeSpan(d.path));
        lines.push_back(std::move(line));
    }
    lines.emplace_back();
    lines.push_back("## Skipped (" + std::to_string(skipped.size()) + ")");
    lines.emplace_back();
    if (skipped.empty()) lines.emplace_back("_Nothing._");
    for (const Skipped& s : skipped) {
        std::string line = "- " + leadingText(s.title);
        // The reason stands in the middle of a line, so the start-of-block escaping of leadingText
        // is not needed.
        line.append(dash).append(inlineText(s.reason));
        line.append("  \n  ").append(codeSpan(s.path));
        lines.push_back(std::move(line));
    }

    std::string out;
    for (const std::string& line : lines) out.append(line).push_back('\n');
    return out;
}

nlohmann::json CleanupReport::jsonValue() const {
    nlohmann::json value = nlohmann::json::object();
    value["startedAt"] = quorvel::formatIso8601(startedAt);
    value["finishedAt"] = quorvel::formatIso8601(finishedAt);
    value["requestedMode"] = std::string(rawValue(requestedMode));
    value["freeBefore"] = freeBefore;
    value["freeAfter"] = freeAfter;
    nlohmann::json deletedArray = nlohmann::json::array();
    for (const Deleted& d : deleted) {
        // Titles and paths go in as they are, without the Markdown escaping, and bytes stays
        // unsigned, as countMember requires on reading.
        deletedArray.push_back({{"title", d.title},
                                {"path", d.path},
                                {"bytes", d.bytes},
                                {"mode", std::string(rawValue(d.mode))},
                                {"downgraded", d.downgraded}});
    }
    value["deleted"] = std::move(deletedArray);
    nlohmann::json skippedArray = nlohmann::json::array();
    for (const Skipped& s : skipped)
        skippedArray.push_back({{"title", s.title}, {"path", s.path}, {"reason", s.reason}});
    value["skipped"] = std::move(skippedArray);
    value["cancelled"] = cancelled;
    // An absent refusal leaves the key out instead of writing null; fromJson accepts both forms.
    if (refusal) value["refusal"] = *refusal;
    return value;
}

std::string CleanupReport::json() const {
    return quorvel::writeJson(jsonValue(), quorvel::JsonStyle{.pretty = true, .escapeSlashes = true});
}

CleanupReport CleanupReport::fromJson(const nlohmann::json& value) {
    CleanupReport report;
    // This first read also rejects a value that is not an object, so the later lookups work on an
    // object.
    report.startedAt = dateMember(value, "startedAt");
    report.finishedAt = dateMember(value, "finishedAt");
    report.requestedMode = modeMember(value, "requestedMode");
    report.freeBefore = countMember(value, "freeBefore");
    report.freeAfter = countMember(value, "freeAfter");
    for (const nlohmann::json& d : arrayMember(value, "deleted")) {
        report.deleted.push_back(Deleted{member<std::string>(d, "title"), member<std::string>(d, "path"),
                                         countMember(d, "bytes"), modeMember(d, "mode"),
                                         member<bool>(d, "downgraded")});
    }
    for (const nlohmann::json& s : arrayMember(value, "skipped")) {
        report.skipped.push_back(
            Skipped{member<std::string>(s, "title"), member<std::string>(s, "path"), member<std::string>(s, "reason")});
    }
    report.cancelled = member<bool>(value, "cancelled");
    // A null counts as absent, but a refusal of another non-string type still throws.
    if (value.contains("refusal") && !value.at("refusal").is_null())
        report.refusal = member<std::string>(value, "refusal");
    return report;
}

}  // namespace brenlix
