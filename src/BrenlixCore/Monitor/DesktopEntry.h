#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenlix {

// The "Desktop Entry" group of a freedesktop desktop entry file. Localized
// keys ("Name[de]") are left out: nothing here shows a translated name.
class DesktopEntry {
public:
    // Nothing when the text has no "Desktop Entry" group.
    static std::optional<DesktopEntry> parse(std::string_view text);

    // A string value with its escapes (\s \n \t \r \\) undone; nothing when
    // the key is missing.
    std::optional<std::string> string(std::string_view key) const;
    // "true" only; anything else, or a missing key, is false.
    bool boolean(std::string_view key) const;

    // The arguments of an Exec value (already unescaped as a string): split
    // at spaces, double quotes grouping, `\"` `\`` `\$` `\\` inside quotes,
    // "%%" read as "%". Nothing when a quote is left open.
    static std::optional<std::vector<std::string>> execArguments(std::string_view exec);

private:
    std::vector<std::pair<std::string, std::string>> values_;  // raw values, in file order
};

// The application id of a systemd unit the desktop started an app in:
// "app-<launcher>-<id>-<random>.scope" or "app-<launcher>-<id>[@<random>].service"
// (the launcher may be left out), with the id's systemd escapes ("\x2d")
// undone. Nothing for any other unit name.
std::optional<std::string> applicationIdOfUnit(std::string_view unit);

}  // namespace brenlix
