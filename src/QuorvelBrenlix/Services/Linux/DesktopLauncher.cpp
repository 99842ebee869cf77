/*
 * Replaces the running process with the desktop program. The path of the running executable yields
 * the candidates, which are tried in order; getting past the loop means that no exec succeeded.
 */
#include "QuorvelBrenlix/Services/DesktopLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/PathText.h"

namespace brenlix::app {

// /usr/bin/quorvel-brenlix yields the desktop program in /usr/bin, then in
// /usr/libexec/quorvel-brenlix.
std::vector<std::string> desktopProgramCandidates(const std::string& thisExecutable) {
    const std::string folder = quorvel::pathtext::parentPath(thisExecutable);
    return {
        folder + "/" + desktopProgramName,
        quorvel::pathtext::standardized(folder + "/../libexec/quorvel-brenlix/" + desktopProgramName),
    };
}

int execDesktopProgram(const std::vector<std::string>& arguments, std::ostream& err) {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        err << "QuorvelBrenlix: cannot find this program's own path: " << quorvel::linuxio::errnoText(errno) << "\n";
        return 1;
    }
    // readlink adds no terminating zero, so the length comes from n.
    const std::string self(buffer, static_cast<std::size_t>(n));

    // These pointers borrow from arguments, and execv needs the closing null.
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int lastError = ENOENT;
    std::string tried;
    for (const auto& candidate : desktopProgramCandidates(self)) {
        ::execv(candidate.c_str(), argv.data());
        // execv returns only on failure; errno is saved before the string work can change it.
        lastError = errno;
        tried += tried.empty() ? candidate : ", " + candidate;
    }
    err << "QuorvelBrenlix: cannot start the desktop app (" << tried << "): " << quorvel::linuxio::errnoText(lastError)
        << "\n";
    return 1;
}

}  // namespace brenlix::app
