/*
 * Reads desktop entry text into raw key and value pairs and interprets them only when asked.
 * Parsing goes line by line and skips what it cannot use; string then undoes the value escapes,
 * and its result for an Exec value is what execArguments expects, so quoting is a second layer
 * after the escapes. Separately, applicationIdOfUnit takes a systemd unit name apart: it splits at
 * the dashes first and decodes the escapes afterwards, so an escaped dash inside the id survives
 * the split.
 */
#include "BrenlixCore/Monitor/DesktopEntry.h"

namespace brenlix {
namespace {

constexpr std::string_view mainGroup = "Desktop Entry";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::string unescaped(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        switch (raw[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // Other escapes (";" in lists) belong to the value's own rules.
            default:
                out += '\\';
                out += raw[i];
                break;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes systemd's unit-name escaping ("\x2d" for "-"); nothing when an
// escape is malformed.
std::optional<std::string> unitUnescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // An escape needs three characters after the backslash: with "\x2d" at position 0, i + 3
        // is 3 and the size must be at least 4. The two digits then give 2 * 16 + 13 = 45, the
        // dash.
        if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
        const int high = hexDigit(text[i + 2]);
        const int low = hexDigit(text[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return out;
}

// Splits at the dashes that are not escaped (escaped ones read "\x2d").
std::vector<std::string_view> dashParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the last character so that the final part is pushed too;
        // empty text gives one empty part, so the result has at least one element.
        if (i == text.size() || text[i] == '-') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string joined(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += '-';
        out += parts[i];
    }
    return out;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool seenMain = false;
    bool inMain = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Trimming also drops the carriage return of a CRLF line; on a last line without a
        // newline, end is npos and substr takes the rest.
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A line that is only "[" fails here too, so the length minus 2 below cannot wrap. A
            // malformed header leaves the current group in force.
            if (line.back() != ']') continue;
            const std::string_view group = line.substr(1, line.size() - 2);
            // The group comes once; a second one of the same name is ignored.
            inMain = group == mainGroup && !seenMain;
            seenMain = seenMain || inMain;
            continue;
        }
        if (!inMain) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty()) continue;
        bool plain = true;
        for (char c : key) plain = plain && isKeyCharacter(c);
        if (!plain) continue;  // a localized key, or not a key at all
        bool duplicate = false;
        for (const auto& [name, value] : entry.values_) duplicate = duplicate || name == key;
        if (duplicate) continue;  // the first one holds
        entry.values_.emplace_back(std::string(key), std::string(trimmed(line.substr(equals + 1))));
    }
    if (!seenMain) return std::nullopt;
    return entry;
}

std::optional<std::string> DesktopEntry::string(std::string_view key) const {
    for (const auto& [name, value] : values_) {
        if (name == key) return unescaped(value);
    }
    return std::nullopt;
}

bool DesktopEntry::boolean(std::string_view key) const {
    for (const auto& [name, value] : values_) {
        if (name == key) return value == "true";
    }
    return false;
}

std::optional<std::vector<std::string>> DesktopEntry::execArguments(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                // A closing quote does not end the argument: a"b c"d is the single argument ab cd.
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            continue;
        }
        // Set before the character is looked at, so an empty pair of quotes still yields an empty
        // argument.
        inArgument = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            current += '%';
            ++i;
        } else {
            // A single % is kept, so a field code such as %U comes out as an ordinary argument.
            current += c;
        }
    }
    if (quoted) return std::nullopt;
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

std::optional<std::string> applicationIdOfUnit(std::string_view unit) {
    if (!unit.starts_with("app-")) return std::nullopt;
    unit.remove_prefix(4);
    std::string id;
    if (unit.ends_with(".scope")) {
        unit.remove_suffix(6);
        // [<launcher>-]<id>-<random>: the random part is required.
        const auto parts = dashParts(unit);
        if (parts.size() < 2) return std::nullopt;
        // For "app-gnome-org.gnome.Maps-1234.scope" the parts are gnome, org.gnome.Maps and 1234,
        // and the middle one is the id; with just two parts there is no launcher and the first is
        // the id.
        id = parts.size() == 2 ? std::string(parts[0]) : joined(parts, 1, parts.size() - 1);
    } else if (unit.ends_with(".service")) {
        unit.remove_suffix(8);
        const std::size_t at = unit.find('@');
        if (at != std::string_view::npos) unit = unit.substr(0, at);
        // [<launcher>-]<id>
        const auto parts = dashParts(unit);
        id = parts.size() == 1 ? std::string(parts[0]) : joined(parts, 1, parts.size());
    } else {
        return std::nullopt;
    }
    auto decoded = unitUnescaped(id);
    // An empty id, as from "app-.service", is refused along with a malformed escape.
    if (!decoded || decoded->empty()) return std::nullopt;
    return decoded;
}

}  // namespace brenlix
