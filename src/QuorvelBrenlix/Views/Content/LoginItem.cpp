/*
 * Switches starting at login on and off through a desktop entry file in the autostart folder.
 * forThisProgram pairs that file's path with the running executable, setEnabled writes the text
 * from entryText or deletes the file, and isEnabled parses the file again. The file is the only
 * record of the setting: nothing is cached, so an edit made elsewhere shows at the next isEnabled
 * call.
 */
#include "QuorvelBrenlix/Views/Content/LoginItem.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "BrenlixCore/Monitor/DesktopEntry.h"
#include "Foundation/PasswordHome.h"
#include "QuorvelSuite/AtomicWrite.h"

namespace brenlix::app {

namespace fs = std::filesystem;

namespace {

std::string homeFolder() {
    // The password database comes before HOME, and either counts only when absolute, since a
    // relative folder would depend on the working directory. "/" is the last resort, so callers
    // always get an absolute path to append to.
    if (auto home = quorvel::passwordDatabaseHome(); home && !home->empty() && (*home)[0] == '/') return *home;
    if (const char* env = ::getenv("HOME"); env && env[0] == '/') return env;
    return "/";
}

// Creates `dir` and its missing parents, new folders private to the user.
std::error_code makeFolders(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return {};
    // Parents come first because mkdir creates a single level: with only /a present, /a/b/c makes
    // /a/b and then /a/b/c. The root is its own parent, and the comparison ends the recursion
    // there.
    if (dir.has_parent_path() && dir.parent_path() != dir)
        if (auto parent = makeFolders(dir.parent_path())) return parent;
    // EEXIST is tolerated because another process may create the folder after the check above. The
    // check below then tells a real folder from a file of that name.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    if (!fs::is_directory(dir, ec)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

// The closing full stop keeps the result from ever being empty, which matters because setEnabled
// reports success as an empty text.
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
    // The XDG base-directory rules ignore a relative value.
    const std::string base = config && config[0] == '/' ? std::string(config) : homeFolder() + "/.config";
    return base + "/autostart";
}

LoginItem LoginItem::forThisProgram() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the entry falls back to the bare command name, which the
    // session then has to find on its search path.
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
    // String escaping must come second, because a reader undoes it first and the quoting after.
    // For /opt/a$b the first pass gives "/opt/a\$b" and this one "/opt/a\\$b".
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

std::string LoginItem::entryText() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorvel Brenlix\n"
           "Comment=System monitor and disk cleanup\n"
           "Exec=" +
           execValue(executable_) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool LoginItem::isEnabled() const {
    std::error_code ec;
    if (!fs::is_regular_file(entryPath_, ec)) return false;
    std::ifstream in(entryPath_, std::ios::binary);
    if (!in) return false;
    std::string text(1 << 20, '\0');  // an autostart entry is a few lines
    in.read(text.data(), std::streamsize(text.size()));
    // A file shorter than the buffer leaves the stream in a failed state at its end, so the length
    // is taken from gcount and not from the stream's state. Of a longer file only the first 1 MiB
    // is parsed.
    text.resize(std::size_t(in.gcount()));
    const auto entry = DesktopEntry::parse(text);
    // A file without its group is not an entry a session would start.
    if (!entry) return false;
    if (entry->boolean("Hidden")) return false;
    // An entry without this key counts as enabled; only the exact text "false" switches it off.
    if (entry->string("X-GNOME-Autostart-enabled") == std::optional<std::string>("false")) return false;
    return true;
}

std::string LoginItem::setEnabled(bool enabled) const {
    const fs::path path(entryPath_);
    if (!enabled) {
        // A file that is already gone is the wanted result, so disabling twice succeeds both
        // times.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return describe({errno, std::generic_category()});
        return {};
    }
    if (auto ec = makeFolders(path.parent_path())) return describe(ec);
    try {
        // The folder has to exist by now. Only filesystem_error becomes a returned text; any other
        // exception passes on to the caller.
        quorvel::suite::writeAtomically(path, entryText());
    } catch (const fs::filesystem_error& e) {
        return describe(e.code());
    }
    return {};
}

}  // namespace brenlix::app
