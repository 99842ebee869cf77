#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel::ui {

// The parts of a desktop entry the suite uses.
namespace DesktopEntries {

// The folders that hold desktop entries, most important first:
// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS.
std::vector<std::string> applicationFolders(const char* dataHome, const char* home, const char* dataDirs);

// The Exec line split into a program and its arguments, without a shell:
// quoting per the desktop entry rules, field codes dropped, "%%" kept as
// "%". Nothing when the line is malformed.
std::optional<std::vector<std::string>> execArguments(const std::string& exec);

// The value of `key` in the [Desktop Entry] group.
std::optional<std::string> value(const std::string& content, const std::string& key);

}  // namespace DesktopEntries
}  // namespace quorvel::ui
