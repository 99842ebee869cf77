/*
 * Turns desktop entry text into what is needed to find and start an app: the folders to search,
 * the value of a key, and an Exec line split into arguments. The functions keep no state and open
 * no files, so callers pass in the environment values and the file content. To start an app,
 * value() fetches the Exec text and execArguments() then splits it.
 */
#include "QuorvelUI/DesktopEntries.h"

#include <sstream>

namespace quorvel::ui::DesktopEntries {

std::vector<std::string> applicationFolders(const char* dataHome, const char* home, const char* dataDirs) {
    std::vector<std::string> out;
    // A relative dataHome counts as unset and falls through to home. With home "/home/me" and
    // nothing else set, the result is /home/me/.local/share/applications,
    // /usr/local/share/applications and /usr/share/applications, in that order.
    if (dataHome && dataHome[0] == '/')
        out.push_back(std::string(dataHome) + "/applications");
    else if (home && home[0] == '/')
        out.push_back(std::string(home) + "/.local/share/applications");
    const std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::stringstream stream(dirs);
    std::string dir;
    while (std::getline(stream, dir, ':'))
        if (!dir.empty() && dir[0] == '/') out.push_back(dir + "/applications");  // relative entries are ignored
    return out;
}

// The text app --name="a b" %U "" gives three arguments: app, --name=a b and an empty one. %U
// leaves current empty with no quote seen, so it adds nothing.
std::optional<std::vector<std::string>> execArguments(const std::string& exec) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    bool sawQuote = false;  // "" is an empty argument, a lone field code is none
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                // Inside quotes a backslash goes away only before a double quote, a backtick, a
                // dollar sign or another backslash; before other characters it stays as text.
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inArgument && (!current.empty() || sawQuote)) args.push_back(current);
            current.clear();
            inArgument = false;
            sawQuote = false;
            continue;
        }
        inArgument = true;
        if (c == '"') {
            quoted = true;
            sawQuote = true;
        } else if (c == '%') {
            if (i + 1 >= exec.size()) return std::nullopt;
            const char code = exec[++i];
            if (code == '%') current += '%';
            // Field codes (%f %u %F %U %i %c %k ...) stand for nothing here.
        } else {
            current += c;
        }
    }
    if (quoted) return std::nullopt;
    // The loop adds an argument when it meets a blank, so one that runs to the end of the text is
    // added here.
    if (inArgument && (!current.empty() || sawQuote)) args.push_back(current);
    if (args.empty()) return std::nullopt;
    return args;
}

std::optional<std::string> value(const std::string& content, const std::string& key) {
    std::stringstream stream(content);
    std::string line;
    bool inGroup = false;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name != key) continue;
        // The cut is at the first '=', so "Exec=env A=b" yields "env A=b". "Exec=" yields an empty
        // string, which differs from a missing key.
        std::string v = line.substr(eq + 1);
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        return v;
    }
    return std::nullopt;
}

}  // namespace quorvel::ui::DesktopEntries
