#include "QuorvelBrenlix/Views/Content/LoginItem.h"

#include "Foundation/PasswordHome.h"
#include "QuorvelSuite/AtomicWrite.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace brenlix::app {

namespace fs = std::filesystem;

namespace {

std::string trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string homeFolder() {
    if (auto home = quorvel::passwordDatabaseHome(); home && !home->empty() && (*home)[0] == '/') return *home;
    if (const char* env = ::getenv("HOME"); env && env[0] == '/') return env;
    return "/";
}

// Creates `dir` and its missing parents, new folders private to the user.
std::error_code makeFolders(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return {};
    if (dir.has_parent_path() && dir.parent_path() != dir)
        if (auto parent = makeFolders(dir.parent_path())) return parent;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    if (!fs::is_directory(dir, ec)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::string describe(const std::error_code& ec) {
    std::string text = ec.message();
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

}  // namespace

LoginItem::LoginItem(std::string entryPath, std::string executable)
        : entryPath_(std::move(entryPath)), executable_(std::move(executable)) {}

std::string LoginItem::autostartFolder() {
    const char* config = ::getenv("XDG_CONFIG_HOME");
    // The specification ignores a relative value.
    const std::string base = config && config[0] == '/' ? std::string(config) : homeFolder() + "/.config";
    return base + "/autostart";
}

LoginItem LoginItem::forThisProgram() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return LoginItem(autostartFolder() + "/" + fileName, ec ? std::string("quorvel-brenlix") : exe.string());
}

std::string LoginItem::execValue(const std::string& program) {
    // Inside double quotes, ", `, $ and \ take a backslash; "%" is doubled
    // so it is no field code. The value is then escaped as a string value
    // (backslashes doubled, control characters as escapes).
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value;
}

std::string LoginItem::entryText() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorvel Brenlix\n"
           "Comment=System monitor and disk cleanup\n"
           "Exec=" + execValue(executable_) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool LoginItem::isEnabled() const {
    std::error_code ec;
    if (!fs::is_regular_file(entryPath_, ec)) return false;
    std::ifstream in(entryPath_);
    if (!in) return false;
    std::string line;
    bool inMain = false;
    std::size_t read = 0;
    while (std::getline(in, line) && (read += line.size()) < (1u << 20)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

std::string LoginItem::setEnabled(bool enabled) const {
    const fs::path path(entryPath_);
    if (!enabled) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return describe({errno, std::generic_category()});
        return {};
    }
    if (auto ec = makeFolders(path.parent_path())) return describe(ec);
    try {
        quorvel::suite::writeAtomically(path, entryText());
    } catch (const fs::filesystem_error& e) {
        return describe(e.code());
    }
    return {};
}

}  // namespace brenlix::app
